// The room server's transport: the ENet host, sessions, checks on arrival, rate limits and figures.
#include "platform/network/enet_setup.h"
#include "platform/network/room_server_state.h"

#include <iostream>
#include <stdexcept>

namespace network {

namespace {
double secondsSince(TimePoint t, TimePoint now) { return std::chrono::duration<double>(now - t).count(); }
} // namespace

int Room::activeCount() const {
    int n = 0;
    for (const auto& [number, p] : players) n += p.session != nullptr;
    return n;
}

RoomServer::RoomServer(ServerOptions options) : state_(std::make_unique<State>()) {
    state_->options = std::move(options);
    state_->keys = state_->options.keys ? *state_->options.keys : generateKeyPair();
}

const Key& RoomServer::publicKey() const { return state_->keys.publicKey; }

RoomServer::~RoomServer() {
    stop();
    if (state_->host) enet_host_destroy(state_->host);
}

const ServerOptions& RoomServer::options() const { return state_->options; }

void RoomServer::start() {
    State& s = *state_;
    ensureEnet();
    ENetAddress address{};
    if (enet_address_set_host_ip(&address, s.options.bindAddress.c_str()) != 0)
        throw std::runtime_error("cannot bind to \"" + s.options.bindAddress + "\": not an IP address");
    address.port = s.options.port;
    const size_t peers = size_t(std::min(std::max(s.options.maxPlayers + 16, 32), 4095));
    s.host = enet_host_create(&address, peers, kChannelCount, 0, 0);
    if (!s.host)
        throw std::runtime_error("cannot listen on " + s.options.bindAddress + ":" + std::to_string(s.options.port) +
                                 " (is the port in use?)");
    s.host->maximumPacketSize = kMaxMessageBytes + kHandshakeBytes + kSealOverhead;
    s.host->maximumWaitingData = 256 * 1024;
    s.statsSince = Clock::now();
    if (!s.options.redisUrl.empty()) {
        try {
            s.joinCluster(port());
        } catch (const std::exception&) {
            enet_host_destroy(s.host);
            s.host = nullptr;
            throw;
        }
    }
}

uint16_t RoomServer::port() const {
    ENetAddress a{};
    if (!state_->host || enet_socket_get_address(state_->host->socket, &a) != 0) return 0;
    return a.port;
}

void RoomServer::State::log(int level, const std::string& line) const {
    if (options.logLevel >= level) std::cerr << "carcity-server: " << line << std::endl;
}

void RoomServer::State::deliver(Session& s, const Bytes& plain, uint8_t channel) {
    if (!s.cipher) return;
    const Bytes sealed = s.cipher->seal(plain, channel);
    const uint32_t flags = channel == kStateChannel ? 0 : ENET_PACKET_FLAG_RELIABLE;
    ENetPacket* packet = enet_packet_create(sealed.data(), sealed.size(), flags);
    if (enet_peer_send(s.peer, channel, packet) != 0) {
        enet_packet_destroy(packet);
        return;
    }
    ++stats.messagesOut;
    stats.bytesOut += sealed.size();
}

void RoomServer::State::send(Session& s, MsgType type, NetArray fields, uint8_t channel) {
    if (auto bytes = tryEncode(type, std::move(fields))) deliver(s, *bytes, channel);
    else log(1, std::string(typeName(type)) + " for connection " + std::to_string(s.id) + " too long to send; dropped");
}

bool RoomServer::State::broadcast(Room& room, MsgType type, NetArray fields, int32_t except, uint8_t channel) {
    // Encoded once; sealed for each player with that player's keys.
    const auto bytes = tryEncode(type, std::move(fields));
    if (!bytes) {
        log(1, std::string(typeName(type)) + " for room \"" + room.name + "\" too long to send; dropped");
        return false;
    }
    for (auto& [number, p] : room.players)
        if (p.session && number != except) deliver(*p.session, *bytes, channel);
    return true;
}

void RoomServer::State::countDropped(Session& s, const std::string& why) {
    ++stats.droppedPackets;
    ++droppedTotal;
    log(2, "dropped a packet from connection " + std::to_string(s.id) + ": " + why);
}

bool RoomServer::State::openPacket(Session& s, const ENetPacket& packet, uint8_t channel, Bytes& plain) {
    const uint8_t* data = packet.data;
    const size_t size = packet.dataLength;
    if (!s.cipher) {
        // The first packet must be the handshake, and its sealed message must open with the keys
        // it gives: otherwise the client has the wrong server key, or speaks in the clear.
        std::optional<PacketCipher> cipher;
        if (size >= kHandshakeBytes + kSealOverhead && data[0] == kHandshakeTag) {
            Key clientKey;
            std::copy(data + 1, data + kHandshakeBytes, clientKey.begin());
            cipher = PacketCipher::server(keys, clientKey);
        }
        if (!cipher || cipher->open(data + kHandshakeBytes, size - kHandshakeBytes, channel, plain) != PacketCipher::Opened::Ok) {
            countDropped(s, "not a handshake this server's key opens");
            log(2, "closing connection " + std::to_string(s.id) + ": failed handshake");
            ENetPeer* peer = s.peer;
            dropSession(s, false);
            enet_peer_disconnect_now(peer, kDisconnectBadHandshake);
            return false;
        }
        s.cipher = std::move(cipher);
        if (s.overCapacity) {
            refuse(s, kServerFull, "the server is full");
            return false;
        }
        return true;
    }
    switch (s.cipher->open(data, size, channel, plain)) {
    case PacketCipher::Opened::Ok: return true;
    case PacketCipher::Opened::Replayed: countDropped(s, "a replayed packet"); return false;
    case PacketCipher::Opened::Failed: countDropped(s, "a packet that does not open (tampered, or plain)"); return false;
    }
    return false;
}

void RoomServer::State::fail(Session& s, MsgType op, ReturnCode code, const std::string& message) {
    send(s, MsgType::OpFailed, {int32_t(op), int32_t(code), message});
}

void RoomServer::State::refuse(Session& s, ReturnCode code, const std::string& message) {
    log(2, "refused connection " + std::to_string(s.id) + ": " + message);
    send(s, MsgType::Refused, {int32_t(code), message});
    enet_peer_disconnect_later(s.peer, 0);
}

void RoomServer::State::countBad(Session& s, const std::string& why) {
    ++stats.badMessages;
    ++badTotal;
    const TimePoint now = Clock::now();
    if (secondsSince(s.badWindow, now) >= 1.0) {
        s.badWindow = now;
        s.bad = 0;
    }
    log(2, "bad message from connection " + std::to_string(s.id) + ": " + why);
    if (++s.bad > options.maxBadPerSecond) {
        ++stats.disconnectedForAbuse;
        log(1, "disconnecting connection " + std::to_string(s.id) + " for bad messages");
        ENetPeer* peer = s.peer;
        dropSession(s, false);
        enet_peer_disconnect_now(peer, 0);
    }
}

void RoomServer::State::handleGuarded(Session& s, const Message& m) {
    // A fault in handling one message costs that message, never the server.
    const uint32_t id = s.id;
    try {
        handle(s, m);
    } catch (const std::exception& e) {
        ++stats.badMessages;
        ++badTotal;
        log(1, std::string(typeName(m.type)) + " from connection " + std::to_string(id) + " not handled: " + e.what());
    }
}

void RoomServer::State::dropSession(Session& s, bool goodbye) {
    // A lost connection keeps its seat for the room's time-to-live; a goodbye gives it up.
    if (s.room) leaveRoom(s, !goodbye);
    s.peer->data = nullptr;
    sessions.erase(s.id);
}

void RoomServer::poll(int timeoutMs) {
    State& s = *state_;
    if (!s.host) throw std::logic_error("RoomServer::poll before start");
    const TimePoint deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    constexpr int kBatch = 512;
    do {
        const TimePoint now = Clock::now();
        const int waitMs = int(std::max<int64_t>(0, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count()));
        ENetEvent event;
        int handled = 0;
        int got = enet_host_service(s.host, &event, uint32_t(std::min(waitMs, 10)));
        while (got > 0) {
            const TimePoint arrived = Clock::now();
            switch (event.type) {
            case ENET_EVENT_TYPE_CONNECT: {
                auto session = std::make_unique<Session>();
                session->id = s.nextSessionId++;
                session->peer = event.peer;
                session->budget = s.options.messagesPerSecond * 2;
                session->refilled = arrived;
                event.peer->data = session.get();
                setPeerTimeout(event.peer, uint32_t(std::max(100, s.options.peerTimeoutMs)));
                Session& added = *session;
                s.sessions.emplace(added.id, std::move(session));
                added.overCapacity = int(s.sessions.size()) > s.options.maxPlayers;
                break;
            }
            case ENET_EVENT_TYPE_DISCONNECT:
                if (auto* session = static_cast<Session*>(event.peer->data)) s.dropSession(*session, event.data == kGoodbye);
                break;
            case ENET_EVENT_TYPE_RECEIVE: {
                auto* session = static_cast<Session*>(event.peer->data);
                ENetPacket* packet = event.packet;
                if (session) {
                    ++s.stats.messagesIn;
                    s.stats.bytesIn += packet->dataLength;
                    session->budget = std::min(s.options.messagesPerSecond * 2,
                                               session->budget + secondsSince(session->refilled, arrived) * s.options.messagesPerSecond);
                    session->refilled = arrived;
                    if (session->budget < 1) {
                        ++s.stats.rateLimited;
                    } else {
                        session->budget -= 1;
                        if (s.openPacket(*session, *packet, event.channelID, s.plain)) {
                            Decoded d = decode(s.plain.data(), s.plain.size());
                            if (!d.message) s.countBad(*session, d.error);
                            else {
                                s.handleGuarded(*session, *d.message);
                                s.batchArrivals.push_back(arrived);
                            }
                        }
                    }
                }
                enet_packet_destroy(packet);
                break;
            }
            default: break;
            }
            if (++handled >= kBatch) break;
            got = enet_host_check_events(s.host, &event);
            if (got == 0) {
                // Replies go out before more is read, so a busy socket never holds them back.
                s.flushAndTime();
                got = enet_host_service(s.host, &event, 0);
            }
        }
        s.periodicWork(Clock::now());
        s.flushAndTime();
    } while (Clock::now() < deadline);
}

void RoomServer::State::periodicWork(TimePoint now) {
    try {
        if (now - lastExpiry >= std::chrono::milliseconds(50)) {
            lastExpiry = now;
            expireInactive(now);
            boundResendWait(host);
        }
        if (now - lastListSend >= std::chrono::milliseconds(options.roomListIntervalMs)) {
            lastListSend = now;
            sendRoomLists();
        }
        clusterTick(now);
        if (now - lastStatsSend >= std::chrono::seconds(1)) {
            lastStatsSend = now;
            sendStats();
        }
    } catch (const std::exception& e) {
        log(1, std::string("periodic work failed: ") + e.what());
    }
}

void RoomServer::State::flushAndTime() {
    enet_host_flush(host);
    const TimePoint sent = Clock::now();
    for (TimePoint t : batchArrivals) {
        handling.add(sent - t);
        handlingSinceStart.add(sent - t);
    }
    batchArrivals.clear();
}

void RoomServer::stop() {
    State& s = *state_;
    if (!s.host) return;
    s.leaveCluster();
    for (auto& [id, session] : s.sessions) enet_peer_disconnect(session->peer, 0);
    enet_host_flush(s.host);
    s.sessions.clear();
    s.regions.clear();
    for (size_t i = 0; i < s.host->peerCount; ++i) s.host->peers[i].data = nullptr;
}

ServerStats RoomServer::takeStats() {
    State& s = *state_;
    const TimePoint now = Clock::now();
    ServerStats out = s.stats;
    out.players = playersOnline();
    out.rooms = roomsOnline();
    out.seconds = secondsSince(s.statsSince, now);
    out.p50Micros = s.handling.quantileMicros(0.50);
    out.p99Micros = s.handling.quantileMicros(0.99);
    for (auto [total, part] : {std::pair{&s.before.messagesIn, out.messagesIn}, {&s.before.messagesOut, out.messagesOut},
                               {&s.before.bytesIn, out.bytesIn}, {&s.before.bytesOut, out.bytesOut}, {&s.before.badMessages, out.badMessages},
                               {&s.before.rateLimited, out.rateLimited}, {&s.before.droppedPackets, out.droppedPackets}})
        *total += part;
    s.stats = {};
    s.handling.clear();
    s.statsSince = now;
    return out;
}

ServerTotals RoomServer::totals() const {
    const State& s = *state_;
    ServerTotals t;
    t.players = playersOnline();
    t.rooms = roomsOnline();
    std::tie(t.clusterPlayers, t.clusterRooms) = s.onlineTotals();
    t.messagesIn = s.before.messagesIn + s.stats.messagesIn;
    t.messagesOut = s.before.messagesOut + s.stats.messagesOut;
    t.bytesIn = s.before.bytesIn + s.stats.bytesIn;
    t.bytesOut = s.before.bytesOut + s.stats.bytesOut;
    t.badMessages = s.before.badMessages + s.stats.badMessages;
    t.rateLimited = s.before.rateLimited + s.stats.rateLimited;
    t.droppedPackets = s.before.droppedPackets + s.stats.droppedPackets;
    for (size_t i = 0; i < std::size(ServerTotals::kBoundsMicros); ++i)
        t.handledAtMost[i] = s.handlingSinceStart.countAtMost(ServerTotals::kBoundsMicros[i]);
    t.handled = s.handlingSinceStart.count();
    t.handlingSeconds = s.handlingSinceStart.sumSeconds();
    return t;
}

int RoomServer::playersOnline() const {
    int n = 0;
    for (const auto& [id, session] : state_->sessions) n += session->greeted;
    return n;
}

int RoomServer::roomsOnline() const { return state_->roomCount(); }

uint64_t RoomServer::badMessagesTotal() const { return state_->badTotal; }

uint64_t RoomServer::droppedPacketsTotal() const { return state_->droppedTotal; }

int RoomServer::State::roomCount() const {
    int n = 0;
    for (const auto& [code, region] : regions) n += int(region.rooms.size());
    return n;
}

// ---- ServerThread

ServerThread::ServerThread(ServerOptions options) : server_(std::move(options)) {
    server_.start();
    port_ = server_.port();
    thread_ = std::thread([this] {
        while (!stop_.load()) {
            server_.poll(20);
            bad_.store(server_.badMessagesTotal());
            dropped_.store(server_.droppedPacketsTotal());
            if (wantStats_.exchange(false)) {
                lastStats_ = server_.takeStats();
                statsReady_.store(true);
            }
        }
        server_.stop();
    });
}

ServerThread::~ServerThread() {
    stop_.store(true);
    if (thread_.joinable()) thread_.join();
}

ServerStats ServerThread::stats() {
    statsReady_.store(false);
    wantStats_.store(true);
    while (!statsReady_.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return lastStats_;
}

} // namespace network
