/*
 * Runs the client's end of a sealed connection to a room server as a state machine that advances
 * when service() is called. Requests such as joinRoom() set a state and send a message; the
 * answers come back through service(), receive() and dispatch(), which update the state and the
 * local copy of the room before telling the listener. Nothing but the handshake leaves before the
 * server has proved its key, and Hello follows that proof. A Redirect moves the client to another
 * node in the middle of a join, with a token that takes the reserved seat there. With a feed set,
 * recorded events stand in for the socket and go through the same receive().
 */
#include "platform/network/net_client.h"

#include "platform/network/enet_setup.h"
#include "platform/network/view_ids.h"

#include <enet/enet.h>

#include <algorithm>
#include <stdexcept>

namespace network {

namespace {
using SteadyClock = std::chrono::steady_clock;
// A server silent this long is gone (its acknowledgements are what counts, see enet_setup.h).
constexpr uint32_t kSilenceMs = 6000;
// The client whose host is being serviced: ENet's receive hook carries no user data.
thread_local NetClient* servicing = nullptr;
} // namespace

const char* stateName(ClientState s) {
    // The table is indexed by the enum's value, so its order has to follow the declaration of
    // ClientState.
    static const char* names[] = {"Disconnected", "Connecting", "Authenticating", "ConnectedToMaster", "JoiningLobby",
                                  "JoinedLobby", "Joining", "Joined", "Leaving", "Disconnecting"};
    return names[int(s)];
}

const NetValue* PlayerInfo::prop(std::string_view key) const {
    // A linear search; the pointer it returns refers into props and lasts only until they change.
    for (const auto& [k, v] : props)
        if (k == key) return &v;
    return nullptr;
}

// Drops a share of the datagrams that arrive, before ENet sees them: a lossy network, with
// ENet's own retransmission of the reliable traffic.
int interceptIncoming(ENetHost*, ENetEvent*) {
    NetClient* c = servicing;
    if (!c || c->lossPercent_ <= 0) return 0;
    // Returning 1 tells ENet the datagram has been dealt with, so it is discarded; at 5 percent
    // about one in twenty goes. Reliable data lost this way is resent by the other side.
    return std::uniform_real_distribution<double>(0, 100)(c->random_) < c->lossPercent_ ? 1 : 0;
}

NetClient::NetClient(ClientListener* listener) : listener_(listener) { ensureEnet(); }

NetClient::~NetClient() {
    if (peer_ && connected()) {
        // The goodbye lets the server free the seat at once instead of holding it as it does for a
        // lost connection.
        enet_peer_disconnect_now(peer_, kGoodbye);
        enet_host_flush(host_);
    }
    closeHost();
}

void NetClient::closeHost() {
    // Destroying the host frees its peer too, so both pointers are cleared together. The delayed
    // queues go as well, or messages of the old connection would turn up in the next one.
    if (host_) enet_host_destroy(host_);
    host_ = nullptr;
    peer_ = nullptr;
    outgoing_.clear();
    incoming_.clear();
}

// Returning true means only that an attempt has begun: its outcome arrives through service() and
// the listener. A false return leaves the state Disconnected.
bool NetClient::connect(const ConnectSettings& settings) {
    if (state_ != ClientState::Disconnected) return false;
    closeHost();
    if (feed_) {
        settings_ = settings;
        state_ = ClientState::Connecting;
        lastRefusal_.clear();
        rooms_.clear();
        return true;
    }
    ENetAddress address{};
    if (enet_address_set_host(&address, settings.host.c_str()) != 0) {
        lastRefusal_ = "unknown host \"" + settings.host + "\"";
        return false;
    }
    address.port = settings.port;
    // Checked before a socket is opened, because service() dereferences the key without a test
    // once ENet reports the connection.
    if (!settings.serverKey) {
        lastRefusal_ = "no server key in the connection settings for " + settings.host + ":" + std::to_string(settings.port);
        return false;
    }
    ENetAddress local{};
    if (!settings.bindAddress.empty() && enet_address_set_host_ip(&local, settings.bindAddress.c_str()) != 0) {
        lastRefusal_ = "cannot send from \"" + settings.bindAddress + "\": not an IP address";
        return false;
    }
    host_ = enet_host_create(settings.bindAddress.empty() ? nullptr : &local, 1, kChannelCount, 0, 0);
    if (!host_) throw std::runtime_error("cannot open a UDP socket for the network client");
    host_->intercept = &interceptIncoming;
    // ENet refuses packets above this size, so it must leave room for the largest message together
    // with what the handshake and the sealing add.
    host_->maximumPacketSize = kMaxMessageBytes + kHandshakeBytes + kSealOverhead;
    peer_ = enet_host_connect(host_, &address, kChannelCount, 0);
    if (!peer_) {
        closeHost();
        return false;
    }
    setPeerTimeout(peer_, kSilenceMs);
    // Stored only once the attempt is under way, so an address or key turned down above leaves the
    // earlier settings for reconnectAndRejoin().
    settings_ = settings;
    state_ = ClientState::Connecting;
    lastRefusal_.clear();
    rooms_.clear();
    return true;
}

// Connects with the last settings used, which after a hand-over are those of the room's own node.
// The Rejoin message itself has to wait for Welcome, where dispatch() finds rejoinPending_ set.
bool NetClient::reconnectAndRejoin() {
    if (rejoinRoom_.empty() || rejoinToken_.empty()) return false;
    if (state_ != ClientState::Disconnected) return false;
    if (!connect(settings_)) return false;
    rejoinPending_ = true;
    return true;
}

// Takes the seat back over a connection that is still up, for instance after leaving the room as
// an inactive player.
bool NetClient::rejoin() {
    if (rejoinRoom_.empty() || rejoinToken_.empty() || !connected() || room_) return false;
    state_ = ClientState::Joining;
    send(MsgType::Rejoin, {rejoinRoom_, rejoinToken_});
    return true;
}

void NetClient::disconnect() {
    if ((!peer_ && !feed_) || state_ == ClientState::Disconnected || state_ == ClientState::Disconnecting) return;
    // A deliberate disconnect gives the seat up, so its token is forgotten; drop() and a lost
    // connection keep it for a later rejoin.
    rejoinRoom_.clear();
    rejoinToken_.clear();
    rejoinPending_ = false;
    for (const Delayed& d : outgoing_) transmit(d.bytes, d.channel, d.reliable);
    outgoing_.clear();
    if (peer_) enet_peer_disconnect(peer_, kGoodbye);
    state_ = ClientState::Disconnecting;
    // service() finishes the disconnect: on ENet's event, or by resetting the peer when no event
    // has come after this second.
    disconnectDeadline_ = SteadyClock::now() + std::chrono::seconds(1);
}

void NetClient::drop() {
    if ((!peer_ && !feed_) || state_ == ClientState::Disconnected) return;
    if (peer_) enet_peer_reset(peer_); // no goodbye: the server finds out by the silence
    peer_ = nullptr;
    lost("connection dropped");
}

// The one way to Disconnected for a connection that ends. All state is reset before the listener
// is called, so onDisconnected() may already start a new connect(). That can destroy the host,
// which is why service() returns right after calling this. The rejoin room and token are kept.
void NetClient::lost(const std::string& cause) {
    const bool wasInRoom = room_.has_value();
    joiningPlayers_.clear();
    joiningObjects_.clear();
    state_ = ClientState::Disconnected;
    room_.reset();
    rooms_.clear();
    rejoinPending_ = false;
    if (listener_) {
        if (wasInRoom) listener_->onLeftRoom();
        listener_->onDisconnected(cause);
    }
}

void NetClient::report(const TrafficItem& item) {
    // Each item carries the number of the service() call it happened in, the same number
    // serviceFromFeed() asks the feed with.
    if (tap_) tap_->traffic(serviceCalls_, item);
}

void NetClient::serviceFromFeed() {
    TrafficItem item;
    while (state_ != ClientState::Disconnected && feed_->next(serviceCalls_, item)) {
        switch (item.event) {
        case TrafficEvent::Connected:
            // During a hand-over the state stays Joining, so the new connection does not show as a
            // fresh start.
            if (handOverToken_.empty()) state_ = ClientState::Authenticating;
            break;
        case TrafficEvent::Received: receive(item.bytes.data(), item.bytes.size()); break;
        case TrafficEvent::Lost:
            lastRefusal_ = item.refusal;
            lost(item.cause);
            return;
        }
    }
}

void NetClient::service(int waitMs) {
    // Counted before any early return, so the numbers of a recording and of its replay stay in
    // step.
    ++serviceCalls_;
    if (feed_) return serviceFromFeed();
    if (!host_) return;
    const auto now = SteadyClock::now();
    // Only the front is tested, so delayed messages leave in the order they were queued even if
    // the lag setting changes between them.
    while (!outgoing_.empty() && outgoing_.front().due <= now) {
        transmit(outgoing_.front().bytes, outgoing_.front().channel, outgoing_.front().reliable);
        outgoing_.pop_front();
    }
    servicing = this;
    ENetEvent event;
    // Only this first call may wait up to waitMs; the later ones in the loop pass 0 and just drain
    // what is there.
    int got = enet_host_service(host_, &event, uint32_t(waitMs));
    while (got > 0 && host_) {
        switch (event.type) {
        case ENET_EVENT_TYPE_CONNECT: {
            // A fresh key pair for every connection: nothing recorded from one opens another.
            const KeyPair own = generateKeyPair();
            cipher_ = PacketCipher::client(own, *settings_.serverKey);
            // transmit() sends nothing while this is false, so no message goes out before the
            // server's answer has been verified.
            answered_ = false;
            if (!cipher_) {
                lastRefusal_ = "the server key in the connection settings is not a usable key";
                enet_peer_reset(peer_);
                peer_ = nullptr;
                servicing = nullptr;
                report({TrafficEvent::Lost, {}, lastRefusal_, lastRefusal_});
                lost(lastRefusal_);
                return;
            }
            report({TrafficEvent::Connected, {}, {}, {}});
            if (handOverToken_.empty()) state_ = ClientState::Authenticating;
            Bytes handshake{kHandshakeTag};
            handshake.insert(handshake.end(), own.publicKey.begin(), own.publicKey.end());
            // Sent straight through ENet and unsealed: the server needs this public key before it
            // can open anything, and transmit() would still hold it back.
            ENetPacket* packet = enet_packet_create(handshake.data(), handshake.size(), ENET_PACKET_FLAG_RELIABLE);
            // ENet takes ownership of a packet only when the send succeeds; after a failure it
            // must be destroyed here.
            if (enet_peer_send(peer_, kRoomChannel, packet) != 0) enet_packet_destroy(packet);
            break;
        }
        case ENET_EVENT_TYPE_DISCONNECT:
            if (event.data == kDisconnectBadHandshake)
                lastRefusal_ = "the server did not accept the handshake: the server key in the connection settings is not this server's";
            else if (event.data == kDisconnectTooMany)
                lastRefusal_ = "the server takes no more connections from this address";
            peer_ = nullptr;
            servicing = nullptr;
            {
                // A disconnect asked for by this client wins over any refusal text; without
                // either, the cause is plain "connection lost".
                const std::string cause = state_ == ClientState::Disconnecting ? "disconnected" : lastRefusal_.empty() ? "connection lost" : lastRefusal_;
                report({TrafficEvent::Lost, {}, cause, lastRefusal_});
                lost(cause);
            }
            return;
        case ENET_EVENT_TYPE_RECEIVE: {
            Bytes plain;
            if (cipher_ && !answered_) {
                // The server's answer: only the server whose key we hold can seal it.
                answered_ = cipher_->takeAnswer(event.packet->data, event.packet->dataLength);
                enet_packet_destroy(event.packet);
                if (!answered_) {
                    lastRefusal_ = "the server did not accept the handshake: the server key in the connection settings is not this server's";
                    // This call raises no disconnect event on our side, so the loss has to be
                    // announced directly below.
                    enet_peer_disconnect_now(peer_, 0);
                    peer_ = nullptr;
                    servicing = nullptr;
                    lost(lastRefusal_);
                    return;
                }
                send(MsgType::Hello, {settings_.appId, settings_.gameVersion, settings_.nickname, settings_.userId, settings_.region});
                break;
            }
            // A packet is opened on arrival even under simulated lag; what waits in incoming_ is
            // the plain message. One that does not open is counted and skipped, and the connection
            // goes on.
            if (!cipher_ || cipher_->open(event.packet->data, event.packet->dataLength, event.channelID, plain) != PacketCipher::Opened::Ok)
                ++droppedPackets_;
            else if (lagMs_ > 0)
                incoming_.push_back({SteadyClock::now() + std::chrono::milliseconds(lagMs_), 0, true, std::move(plain)});
            else {
                // The tap is tested here as well as in report(), which spares copying the message
                // when nobody listens.
                if (tap_) report({TrafficEvent::Received, plain, {}, {}});
                receive(plain.data(), plain.size());
            }
            enet_packet_destroy(event.packet);
            break;
        }
        default: break;
        }
        // A message just handled may have ended the connection or closed the host, for example
        // through a failed hand-over.
        if (!host_ || state_ == ClientState::Disconnected) break;
        // host_ is read afresh because a Redirect may have replaced it during receive(); the loop
        // then goes on with the new node's host.
        got = enet_host_service(host_, &event, 0);
    }
    servicing = nullptr;
    if (host_) boundResendWait(host_);
    const auto later = SteadyClock::now();
    while (!incoming_.empty() && incoming_.front().due <= later && state_ != ClientState::Disconnected) {
        // Moved out and popped before it is handled: a Redirect inside receive() clears this queue
        // through closeHost(), which would destroy the bytes being read.
        Delayed d = std::move(incoming_.front());
        incoming_.pop_front();
        if (tap_) report({TrafficEvent::Received, d.bytes, {}, {}});
        receive(d.bytes.data(), d.bytes.size());
    }
    // The server never confirmed the disconnect, so the peer is reset without another word and the
    // loss is announced from here.
    if (state_ == ClientState::Disconnecting && later > disconnectDeadline_ && peer_) {
        enet_peer_reset(peer_);
        peer_ = nullptr;
        report({TrafficEvent::Lost, {}, "disconnected", lastRefusal_});
        lost("disconnected");
    }
}

void NetClient::receive(const uint8_t* data, size_t size) {
    Decoded d = decode(data, size);
    // A message this client cannot read is the server's fault or the network's; it is skipped.
    if (!d.message) return;
    // The listener's callbacks run inside this block too, so a std::exception thrown by one of
    // them also ends here.
    try {
        dispatch(*d.message);
    } catch (const std::exception&) {
        // A well-formed message with impossible contents (a bad room-list entry) is skipped too.
    }
}

PlayerInfo NetClient::playerFromWire(const NetValue& v) const {
    const NetArray& a = v.a();
    // Size and kinds are checked before any accessor is used; a bad entry throws, and receive()
    // then skips the rest of the message.
    if (a.size() != 4 || a[0].kind() != NetValue::Int || a[1].kind() != NetValue::String || a[2].kind() != NetValue::Bool ||
        a[3].kind() != NetValue::Array)
        throw std::invalid_argument("bad player entry");
    return {a[0].i(), a[1].s(), a[2].b(), propsFromWire(a[3].a())};
}

namespace {
ObjectInfo objectFromWire(const NetArray& a) {
    if (a.size() != 7 || a[0].kind() != NetValue::Int || a[1].kind() != NetValue::String || a[2].kind() != NetValue::Int ||
        a[3].kind() != NetValue::Int || a[4].kind() != NetValue::Bool || a[5].kind() != NetValue::Vec3 || a[6].kind() != NetValue::Quat)
        throw std::invalid_argument("bad object entry");
    return {a[0].i(), a[1].s(), a[2].i(), a[3].i(), a[4].b(), a[5].v3(), a[6].q()};
}
} // namespace

void NetClient::dispatch(const Message& m) {
    // A do-nothing listener stands in when none is set, so the cases below can call l without a
    // test.
    ClientListener none;
    ClientListener& l = listener_ ? *listener_ : none;
    switch (m.type) {
    case MsgType::Welcome:
        region_ = m[0].s();
        playersOnline_ = m[1].i();
        roomsOnline_ = m[2].i();
        state_ = ClientState::ConnectedToMaster;
        if (!handOverToken_.empty()) {
            // Still on the way into the room: the players' scripts see one join, not a reconnect.
            state_ = ClientState::Joining;
            send(MsgType::JoinReserved, {std::move(handOverToken_)});
            // Moving from the token leaves its content unspecified, and an empty token is what
            // marks that no hand-over is in progress.
            handOverToken_.clear();
            break;
        }
        // The state is already Joining when onConnectedToMaster() runs below, so a joinLobby()
        // called from there does nothing.
        if (rejoinPending_) {
            rejoinPending_ = false;
            state_ = ClientState::Joining;
            send(MsgType::Rejoin, {rejoinRoom_, rejoinToken_});
        }
        l.onConnectedToMaster();
        break;
    case MsgType::Refused:
        lastRefusal_ = m[1].s();
        l.onOperationFailed(MsgType::Hello, m[0].i(), m[1].s());
        break;
    case MsgType::Stats:
        playersOnline_ = m[0].i();
        roomsOnline_ = m[1].i();
        break;
    case MsgType::LobbyJoined:
        // A reply that arrives after a join has begun must not pull the state back from Joining to
        // the lobby.
        if (state_ == ClientState::JoiningLobby || state_ == ClientState::ConnectedToMaster) state_ = ClientState::JoinedLobby;
        rooms_.clear();
        l.onJoinedLobby();
        break;
    case MsgType::LobbyLeft:
        if (state_ == ClientState::JoinedLobby) state_ = ClientState::ConnectedToMaster;
        rooms_.clear();
        l.onLeftLobby();
        break;
    case MsgType::RoomList: {
        std::vector<RoomInfo> changed;
        for (const NetValue& e : m[0].a()) {
            const NetArray& a = e.a();
            // A malformed entry is skipped by itself, so the rest of the list still counts.
            if (a.size() != 6 || a[0].kind() != NetValue::String || a[1].kind() != NetValue::Int || a[2].kind() != NetValue::Int ||
                a[3].kind() != NetValue::Bool || a[4].kind() != NetValue::Bool || a[5].kind() != NetValue::Bool)
                continue;
            RoomInfo r{a[0].s(), a[1].i(), a[2].i(), a[3].b(), a[4].b(), a[5].b()};
            // A hidden room leaves the local list just as a removed one does, but it still goes
            // into changed, so the listener hears of it.
            if (r.removed || !r.visible) rooms_.erase(r.name);
            else rooms_[r.name] = r;
            changed.push_back(r);
        }
        if (state_ == ClientState::JoinedLobby) l.onRoomList(changed);
        break;
    }
    case MsgType::Redirect: handOver(m); break;
    case MsgType::OpFailed: {
        const MsgType op = MsgType(m[0].i());
        // Any failed operation during a join ends the attempt and leaves the client free to try
        // another room.
        if (state_ == ClientState::Joining) state_ = ClientState::ConnectedToMaster;
        if (op == MsgType::Rejoin) {
            rejoinRoom_.clear();
            rejoinToken_.clear();
        }
        l.onOperationFailed(op, m[1].i(), m[2].s());
        break;
    }
    case MsgType::RoomState:
        // A big room arrives in parts before its RoomJoined.
        if (state_ != ClientState::Joining) break;
        for (const NetValue& p : m[0].a()) joiningPlayers_.push_back(p);
        for (const NetValue& o : m[1].a()) joiningObjects_.push_back(o);
        break;
    case MsgType::RoomJoined: {
        NetArray playerEntries, objectEntries;
        // Swapping empties the members first, so parts gathered for this join cannot leak into the
        // next one, even if a bad entry throws below.
        playerEntries.swap(joiningPlayers_);
        objectEntries.swap(joiningObjects_);
        playerEntries.insert(playerEntries.end(), m[9].a().begin(), m[9].a().end());
        objectEntries.insert(objectEntries.end(), m[10].a().begin(), m[10].a().end());
        // Built aside and moved into room_ only after every entry has been read, so a bad entry
        // cannot leave a half-filled room behind.
        JoinedRoom r;
        r.name = m[0].s();
        r.maxPlayers = m[1].i();
        r.ttlMs = m[2].i();
        r.open = m[3].b();
        r.visible = m[4].b();
        r.scene = m[5].s();
        r.master = m[6].i();
        r.localNumber = m[7].i();
        for (const NetValue& p : playerEntries) {
            PlayerInfo info = playerFromWire(p);
            r.players[info.number] = info;
        }
        std::vector<ObjectInfo> objects;
        viewCounter_ = 0;
        for (const NetValue& o : objectEntries) {
            objects.push_back(objectFromWire(o.a()));
            // Finds the highest id already used in this player's block, so that ids handed out
            // after a rejoin do not collide with objects still in the room. If player 3 still has
            // offsets 1 and 4, the counter becomes 4 and the next id is 3 * kViewBlock + 5.
            if (blockOwner(objects.back().viewId) == r.localNumber) viewCounter_ = std::max(viewCounter_, objects.back().viewId % kViewBlock);
        }
        rejoinRoom_ = r.name;
        rejoinToken_ = m[8].bytes();
        room_ = std::move(r);
        state_ = ClientState::Joined;
        rooms_.clear();
        l.onJoinedRoom(objects);
        break;
    }
    case MsgType::LeftRoom:
        if (!room_) break;
        room_.reset();
        // A seat left as an inactive player can be taken back with its token.
        if (!leavingInactive_) {
            rejoinRoom_.clear();
            rejoinToken_.clear();
        }
        leavingInactive_ = false;
        state_ = ClientState::ConnectedToMaster;
        l.onLeftRoom();
        break;
    default:
        if (!room_) break; // room traffic that crossed a leave
        JoinedRoom& r = *room_;
        switch (m.type) {
        case MsgType::PlayerEntered: {
            // The fields of this message have the layout of one player entry, so they are wrapped
            // as an array to pass the same checks.
            PlayerInfo p = playerFromWire(NetValue(NetArray(m.fields)));
            r.players[p.number] = p;
            l.onPlayerEntered(p);
            break;
        }
        case MsgType::PlayerLeft: {
            auto it = r.players.find(m[0].i());
            if (it == r.players.end()) break;
            // Copied first, because the entry may be erased before the listener is told. When m[1]
            // is true the player stays in the list as inactive, with the seat kept.
            PlayerInfo p = it->second;
            p.active = false;
            if (m[1].b()) it->second.active = false;
            else r.players.erase(it);
            l.onPlayerLeft(p, m[1].b());
            break;
        }
        case MsgType::PlayerRenamed:
            if (auto it = r.players.find(m[0].i()); it != r.players.end()) it->second.nickname = m[1].s();
            break;
        case MsgType::MasterSwitched:
            r.master = m[0].i();
            l.onMasterSwitched(r.master);
            break;
        case MsgType::PlayerProps: {
            auto it = r.players.find(m[0].i());
            if (it == r.players.end()) break;
            const Props changes = propsFromWire(m[1].a());
            mergeProps(it->second.props, changes);
            // The listener gets the player with the merged properties and, separately, just the
            // ones that changed.
            l.onPlayerProps(it->second, changes);
            break;
        }
        case MsgType::RoomFlags:
            r.open = m[0].b();
            r.visible = m[1].b();
            l.onRoomFlags();
            break;
        case MsgType::SceneLoad:
            r.scene = m[0].s();
            l.onSceneLoad(r.scene);
            break;
        case MsgType::Instantiated: l.onInstantiated(objectFromWire(m.fields)); break;
        case MsgType::Destroyed: l.onDestroyed(m[0].i()); break;
        case MsgType::OwnerChanged: l.onOwnerChanged(m[0].i(), m[1].i()); break;
        case MsgType::RpcCall: l.onRpc(m[0].i(), m[1].s(), m[2].i(), m[3].a()); break;
        case MsgType::StateUpdate: l.onState(m[0].i(), m[1].i(), m[2].a()); break;
        default: break;
        }
    }
}

void NetClient::handOver(const Message& m) {
    // Ignored inside a room, and when the key has the wrong length or the port would not fit the
    // 16 bits it is narrowed to below.
    if (room_ || m[3].bytes().size() != kKeyBytes || m[2].i() < 1 || m[2].i() > 65535) return;
    ConnectSettings next = settings_;
    if (!m[1].s().empty()) next.host = m[1].s(); // empty: another port of the same server
    next.port = uint16_t(m[2].i());
    Key key;
    std::copy(m[3].bytes().begin(), m[3].bytes().end(), key.begin());
    next.serverKey = key;
    // Leave this node quietly and connect to the room's; its key comes from the node we trust.
    if (peer_) {
        enet_peer_disconnect_now(peer_, kGoodbye);
        enet_host_flush(host_);
    }
    closeHost();
    // Set without calling lost(), because connect() accepts no other state and the listener should
    // not hear of a disconnect.
    state_ = ClientState::Disconnected;
    const std::string roomName = m[0].s();
    if (!connect(next)) {
        lost("cannot reach the server of room \"" + roomName + "\"");
        return;
    }
    // Set after connect() has succeeded, then spent when the new node sends Welcome. Joining
    // replaces the Connecting that connect() has just set.
    handOverToken_ = m[4].bytes();
    state_ = ClientState::Joining;
}

void NetClient::transmit(const Bytes& bytes, uint8_t channel, bool reliable) {
    if (!peer_ || !cipher_ || !answered_) return;
    // Sealed at the moment of sending, not when queued, so messages held back by the lag are
    // sealed in the order they go out.
    const Bytes sealed = cipher_->seal(bytes, channel);
    ENetPacket* packet = enet_packet_create(sealed.data(), sealed.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
    if (enet_peer_send(peer_, channel, packet) != 0) enet_packet_destroy(packet);
}

void NetClient::sendRaw(const Bytes& bytes, uint8_t channel, bool reliable) {
    // Simulated loss spares reliable messages here: ENet has not seen them yet, so it could not
    // resend them. Their losses come from the intercept hook instead.
    if (!reliable && lossPercent_ > 0 && std::uniform_real_distribution<double>(0, 100)(random_) < lossPercent_) return;
    if (lagMs_ > 0) outgoing_.push_back({SteadyClock::now() + std::chrono::milliseconds(lagMs_), channel, reliable, bytes});
    else transmit(bytes, channel, reliable);
}

void NetClient::send(MsgType type, NetArray fields, uint8_t channel) {
    // In a replay there is no peer, so requests change the local state as usual but send nothing.
    if (!peer_ || state_ == ClientState::Disconnected || state_ == ClientState::Disconnecting) return;
    sendRaw(encode(type, std::move(fields)), channel, channel != kStateChannel);
}

void NetClient::setNickname(const std::string& nickname) {
    settings_.nickname = nickname;
    send(MsgType::SetNickname, {nickname});
    // The local copy changes at once, and the name in settings_ goes out with the next Hello.
    if (room_ && room_->players.count(room_->localNumber)) room_->players[room_->localNumber].nickname = nickname;
}

void NetClient::joinLobby() {
    if (state_ != ClientState::ConnectedToMaster) return;
    state_ = ClientState::JoiningLobby;
    send(MsgType::JoinLobby, {});
}

void NetClient::leaveLobby() {
    if (state_ != ClientState::JoinedLobby && state_ != ClientState::JoiningLobby) return;
    state_ = ClientState::ConnectedToMaster;
    send(MsgType::LeaveLobby, {});
}

void NetClient::createRoom(const std::string& name, const RoomOptions& o, bool joinIfExists) {
    if (!connected() || room_) return;
    // Entered before the reply, because RoomState parts are accepted only while joining;
    // RoomJoined or OpFailed ends it.
    state_ = ClientState::Joining;
    send(MsgType::CreateRoom, {name, o.maxPlayers, o.playerTtlMs, o.open, o.visible, joinIfExists});
}

void NetClient::joinRoom(const std::string& name) {
    if (!connected() || room_) return;
    state_ = ClientState::Joining;
    send(MsgType::JoinRoom, {name});
}

void NetClient::joinRandomRoom() {
    if (!connected() || room_) return;
    state_ = ClientState::Joining;
    send(MsgType::JoinRandom, {});
}

void NetClient::leaveRoom(bool becomeInactive) {
    if (!room_) return;
    state_ = ClientState::Leaving;
    // The rejoin token outlives the leave only if the room holds seats at all: with a time-to-live
    // of 0 it is dropped even when becomeInactive is true. room_ itself stays until LeftRoom
    // arrives.
    leavingInactive_ = becomeInactive && room_->ttlMs > 0;
    send(MsgType::LeaveRoom, {becomeInactive});
}

// room_ is left alone here; its flags change when a RoomFlags message arrives.
void NetClient::setRoomFlags(bool open, bool visible) { send(MsgType::SetRoomFlags, {open, visible}); }

void NetClient::setProps(const Props& changes) { send(MsgType::SetProps, {NetValue(propsToWire(changes))}); }

void NetClient::loadScene(const std::string& scene) {
    if (room_) room_->scene = scene;
    send(MsgType::LoadScene, {scene});
}

void NetClient::instantiate(const ObjectInfo& o) { send(MsgType::Instantiate, {o.viewId, o.path, o.position, o.rotation, o.roomObject}); }

void NetClient::destroy(int32_t viewId) { send(MsgType::Destroy, {viewId}); }

void NetClient::takeOwnership(int32_t viewId) { send(MsgType::TakeOwnership, {viewId}); }

void NetClient::rpc(int32_t viewId, const std::string& method, bool toOthersOnly, bool buffered, const NetArray& args) {
    send(MsgType::Rpc, {viewId, method, toOthersOnly, buffered, args});
}

// The state channel is the one send() treats as unreliable, so a lost update is not repeated.
void NetClient::sendState(int32_t viewId, int32_t seq, const NetArray& values) { send(MsgType::State, {viewId, seq, values}, kStateChannel); }

int32_t NetClient::allocateViewId() {
    if (!room_) return 0;
    // The counter is raised before use, so the first id in an unused block is its start plus 1; 0
    // is left to mean that there is no room.
    return room_->localNumber * kViewBlock + ++viewCounter_;
}

} // namespace network
