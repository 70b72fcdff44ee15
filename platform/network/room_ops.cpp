// The room server's operations: greeting, lobbies, rooms, players, objects, calls and streams.
// Each checks who is asking before it changes anything.
#include "platform/network/player_name.h"
#include "platform/network/regions.h"
#include "platform/network/room_server_state.h"

#include <sys/random.h>

#include <algorithm>

namespace network {

namespace {

constexpr size_t kMaxPathBytes = 128;    // template resource paths
constexpr size_t kMaxPropKeys = 32;
// A player's properties, as they travel, so that every message carrying them stays sendable.
constexpr size_t kMaxPropBytes = 4096;
// A part of a room's state for a joiner, well under the message cap with the room's header.
constexpr size_t kRoomStatePartBytes = 12 * 1024;
// Five minutes: the longest time a room can keep the seat of a player who went away as inactive.
constexpr int kMaxTtlMs = 300'000;
constexpr size_t kMaxObjectsPerRoom = 4096;

// Counts bytes, not characters, so a name in a multi-byte script reaches the limit with fewer
// letters. An empty string is refused unless the caller says otherwise, as it does for nicknames
// and user ids.
bool fits(const std::string& s, size_t max, bool mayBeEmpty = false) { return s.size() <= max && (mayBeEmpty || !s.empty()); }

// Compares every byte, so the time taken tells nothing about where a guess went wrong.
bool sameToken(const Token& a, const Bytes& b) {
    // Only the length can end the comparison early, and that gives away nothing about the bytes of
    // the token.
    if (a.size() != b.size()) return false;
    uint8_t diff = 0;
    // Differences are gathered with OR, so one that was found is never cancelled by a later byte:
    // 0x41 against 0x43 leaves 0x02 in diff, and equal bytes after it add 0 and keep it there.
    for (size_t i = 0; i < a.size(); ++i) diff |= uint8_t(a[i] ^ b[i]);
    return diff == 0;
}

// Must give the same six fields in the same order as roomListEntry, since joinLobby and
// sendRoomLists mix both kinds in one list. The last field says the room was removed, which is
// never so for a room the directory still lists.
NetArray directoryEntry(const std::string& name, const DirectoryRoom& r) {
    return {name, int32_t(r.players), int32_t(r.maxPlayers), r.open, r.visible, false};
}

} // namespace

// Makes the secret that a seat is reclaimed with in rejoin. It comes from the kernel's random
// source, not from the generator that picks random rooms, because whoever can predict a token can
// take the seat.
Bytes randomToken() {
    Bytes t(kTokenBytes);
    size_t got = 0;
    while (got < t.size()) {
        // getrandom may give fewer bytes than asked, or fail when a signal interrupts it. Only
        // what arrived is counted, and the next turn asks for the rest at the right offset.
        const ssize_t n = getrandom(t.data() + got, t.size() - got, 0);
        if (n > 0) got += size_t(n);
    }
    return t;
}

// Looks up with find, so asking for an unknown region or room adds no empty entry to the maps. The
// region owns the room: the pointer is good until removeRoomIfEmpty erases it, so code that waits
// for the directory keeps the names and looks the room up again.
Room* RoomServer::State::findRoom(const std::string& region, const std::string& name) {
    auto r = regions.find(region);
    if (r == regions.end()) return nullptr;
    auto it = r->second.rooms.find(name);
    return it == r->second.rooms.end() ? nullptr : it->second.get();
}

// The player count is that of the seats, so it includes players who are away and may still rejoin.
// The field order has to stay in step with directoryEntry and with the removal entry built in
// sendRoomLists.
NetArray RoomServer::State::roomListEntry(const Room& room, bool removed) const {
    return {room.name, int32_t(room.players.size()), int32_t(room.maxPlayers), room.open, room.visible, removed};
}

// The third field tells whether the player is connected now or his seat is only being kept. The
// token is left out on purpose: this goes to other players, and the token alone is enough to take
// over the seat.
NetArray RoomServer::State::playerWire(const Player& p) const {
    return {p.number, p.nickname, p.session != nullptr, propsToWire(p.props)};
}

// Creator and controller both travel because they can differ: the controller changes with
// TakeOwnership or a master switch, while the creator decides whose departure destroys the object
// and who gets it back on rejoin.
NetArray RoomServer::State::objectWire(const NetObject& o) const {
    return {o.viewId, o.path.str(), o.creator, o.controller, o.roomObject, o.position, o.rotation};
}

// Answers 0 for a view nobody controls. Player numbers start at 1, so comparing the result with a
// sender's number fails by itself for an unknown view.
int32_t RoomServer::State::controllerOf(Room& room, int32_t viewId) const {
    if (auto it = room.objects.find(viewId); it != room.objects.end()) return it->second.controller;
    // Scene views have no entry in room.objects. One that was never taken over belongs to whoever
    // is master at the moment, so it follows a master switch without any update here.
    if (isSceneView(viewId)) {
        auto it = room.sceneViewControllers.find(viewId);
        return it == room.sceneViewControllers.end() ? room.master : it->second;
    }
    return 0;
}

// Only marks the room: the lobbies hear of it when sendRoomLists runs next. The same name may be
// pushed many times in between, and the duplicates are removed there.
void RoomServer::State::roomChanged(Room& room) {
    regions[room.region].changed.push_back(room.name);
    directoryDirty = siblingsDirty = true;
}

// Dispatches in two stages. The first switch takes what is allowed outside a room and returns for
// each type it knows; the rest falls through to the second switch, which may rely on s.room and
// the player's seat. Calls to countBad come last on their path because they may close the session
// and leave s unusable.
void RoomServer::State::handle(Session& s, const Message& m) {
    // Relies on the order of the enum: the types a client may send stand before Welcome, those of
    // the server from Welcome on. A new client message has to be placed before it.
    if (m.type >= MsgType::Welcome) return countBad(s, std::string(typeName(m.type)) + " is not a client message");
    if (m.type == MsgType::Hello) return hello(s, m);
    if (!s.greeted) return countBad(s, std::string(typeName(m.type)) + " before Hello");
    switch (m.type) {
    case MsgType::SetNickname:
        if (!fits(m[0].s(), kMaxNameBytes, true)) return fail(s, m.type, kBadArgument, "nickname longer than 64 bytes");
        s.nickname = m[0].s();
        if (s.room) {
            // The seat keeps its own copy of the nickname, because playerWire reads it there even
            // while the player is away and has no session.
            s.room->players[s.number].nickname = s.nickname;
            broadcast(*s.room, MsgType::PlayerRenamed, {s.number, s.nickname}, s.number);
        }
        return;
    case MsgType::JoinLobby: return joinLobby(s);
    case MsgType::LeaveLobby:
        s.inLobby = false;
        return send(s, MsgType::LobbyLeft, {}, kLobbyChannel);
    case MsgType::CreateRoom: return createRoom(s, m);
    case MsgType::JoinRoom: {
        // A session holds at most one seat, and s.room and s.number describe just that one. Each
        // way into a room therefore refuses a session that is already in one.
        if (s.room) return fail(s, m.type, kAlreadyInRoom, "already in room \"" + s.room->name + "\"");
        Room* room = findRoom(s.region, m[0].s());
        if (!room && cluster) {
            // The search goes from near to far: this worker's rooms, the last directory read, the
            // sibling workers, and at last a question to the directory itself. A room found
            // elsewhere is not joined here; the client is handed over to where it lives.
            const DirectoryRoom* remote = remoteRoom(s.region, m[0].s());
            // A friend told the name the moment the room was made on a sibling worker asks
            // before the next read: the workers' own directory knows it already.
            if (!remote) remote = siblingRoom(s.region, m[0].s());
            if (remote) return handOver(s, m.type, m[0].s(), *remote);
            // One made on another node moments ago is not in the last read yet: Redis knows its owner.
            if (directorySync && directoryUsable()) return joinByOwner(s, m[0].s());
        }
        if (!room) return fail(s, m.type, kRoomNotFound, "no room named \"" + m[0].s() + "\"");
        return joinRoom(s, *room);
    }
    case MsgType::JoinRandom: {
        if (s.room) return fail(s, m.type, kAlreadyInRoom, "already in room \"" + s.room->name + "\"");
        // Rooms on a busy worker or node take no one new: the pick is among the others.
        bool skippedBusy = false;
        // A room with only absent players is not offered: activeCount leaves them out, while
        // players.size() still counts their seats against the maximum. A room for 4 with 3
        // connected and 1 away is full here.
        std::vector<Room*> local;
        for (auto& [name, room] : regions[s.region].rooms)
            if (room->open && room->visible && int(room->players.size()) < room->maxPlayers && room->activeCount() > 0) {
                if (busy || process->load[size_t(worker)]->paced()) skippedBusy = true;
                else local.push_back(room.get());
            }
        std::vector<std::pair<const std::string*, const DirectoryRoom*>> remote;
        if (cluster)
            for (const auto& [name, r] : remoteRooms[s.region])
                if (r.open && r.visible && r.players > 0 && r.players < r.maxPlayers) {
                    if (nodeBusy(r.node)) skippedBusy = true;
                    else remote.emplace_back(&name, &r);
                }
        const size_t count = local.size() + remote.size();
        // Tells apart "rooms exist but take no one now" from "there is no room": the first is
        // worth trying again shortly, and only the first counts in the busy statistics.
        if (count == 0 && skippedBusy) {
            ++stats.refusedBusy;
            return fail(s, m.type, kServerBusy, "server busy: no room takes new players for now; try again shortly");
        }
        if (count == 0) return fail(s, m.type, kNoRandomRoom, "no open room to join");
        if (!cluster) return joinRoom(s, *local.front());
        // The bounds are inclusive and count is at least 1 here, since 0 would wrap count - 1 to a
        // huge number. Local rooms come first in the numbering: with 2 local and 3 remote ones the
        // pick is 0 to 4, and a pick of 3 means remote[1].
        const size_t pick = std::uniform_int_distribution<size_t>(0, count - 1)(random);
        if (pick < local.size()) return joinRoom(s, *local[pick]);
        return handOver(s, m.type, *remote[pick - local.size()].first, *remote[pick - local.size()].second);
    }
    case MsgType::JoinReserved: return joinReserved(s, m);
    case MsgType::Rejoin: return rejoin(s, m);
    default: break;
    }
    // Everything below happens inside a room.
    if (!s.room) return fail(s, m.type, kNotInRoom, std::string(typeName(m.type)) + " outside a room");
    // From here on s sits in a room, so the references below are valid. They stop being so once
    // leaveRoom has run, as it may remove both the seat and the room; that case returns at once.
    Room& room = *s.room;
    Player& me = room.players[s.number];
    switch (m.type) {
    case MsgType::LeaveRoom: return leaveRoom(s, m[0].b());
    case MsgType::SetRoomFlags:
        if (room.master != s.number) return fail(s, m.type, kNotMaster, "only the master client opens or hides the room");
        room.open = m[0].b();
        room.visible = m[1].b();
        roomChanged(room);
        return void(broadcast(room, MsgType::RoomFlags, {room.open, room.visible}));
    case MsgType::SetProps: {
        Props changes;
        // Properties that cannot be read count as a malformed message, whereas readable ones that
        // break a limit below only get an error reply.
        try {
            changes = propsFromWire(m[0].a());
        } catch (const std::invalid_argument& e) {
            return countBad(s, std::string("SetProps: ") + e.what());
        }
        for (const auto& [k, v] : changes)
            if (!fits(k, kMaxNameBytes)) return fail(s, m.type, kBadArgument, "property names are 1 to 64 bytes");
        // The changes are merged into a copy and the limits are checked on the result, so a
        // refused request leaves the player's properties untouched. Checking the changes alone
        // would let them add up: 30 held and 3 new names make 33, over the 32 allowed.
        Props merged = me.props;
        mergeProps(merged, changes);
        if (merged.size() > kMaxPropKeys) return fail(s, m.type, kBadArgument, "a player holds at most 32 properties");
        if (encodedSize(propsToWire(merged)) > kMaxPropBytes)
            return fail(s, m.type, kBadArgument, "a player's properties take at most 4096 bytes");
        me.props = std::move(merged);
        // The others get only the changes and merge them into what they hold; a later joiner gets
        // the full set through playerWire.
        return void(broadcast(room, MsgType::PlayerProps, {s.number, propsToWire(changes)}));
    }
    case MsgType::LoadScene:
        if (room.master != s.number) return fail(s, m.type, kNotMaster, "only the master client loads the room's scene");
        if (!fits(m[0].s(), kMaxNameBytes)) return fail(s, m.type, kBadArgument, "scene names are 1 to 64 bytes");
        // Kept on the room as well as announced, because RoomJoined tells later joiners which
        // scene to load.
        room.scene = m[0].s();
        return void(broadcast(room, MsgType::SceneLoad, {room.scene}, s.number));
    case MsgType::Instantiate: {
        const int32_t id = m[0].i();
        ObjectInfo o{id, m[1].s(), s.number, s.number, m[4].b(), m[2].v3(), m[3].q()};
        ReturnCode code{};
        std::string why;
        // The first check that fails decides the answer, and code stays zero when all pass. A
        // player may only use view ids from the block of his own number, which keeps two clients
        // from choosing the same id at once; the first id of a block is never given to an object.
        if (blockOwner(id) != s.number || id % kViewBlock == 0) code = kBadView, why = "view id " + std::to_string(id) + " is not this player's to use";
        else if (room.objects.count(id)) code = kBadView, why = "view id " + std::to_string(id) + " is taken";
        else if (!fits(o.path, kMaxPathBytes)) code = kBadArgument, why = "template paths are 1 to 128 bytes";
        else if (o.roomObject && room.master != s.number) code = kNotMaster, why = "only the master client creates room objects";
        else if (options.vocabulary && !options.vocabulary->mayCreate(o.path, o.roomObject))
            code = kBadArgument, why = "\"" + o.path + "\" is not a template clients create" + (o.roomObject ? " as a room object" : "");
        else if (room.objects.size() >= kMaxObjectsPerRoom) code = kBadArgument, why = "the room holds too many objects";
        if (code) {
            send(s, MsgType::Destroyed, {id}); // the creator takes back its own copy
            return fail(s, m.type, code, why);
        }
        if (o.roomObject) o.controller = room.master;
        // The announcement is built from the stored object, so the others see exactly what a later
        // joiner will be sent by sendRoomState.
        const NetObject& kept = room.objects.emplace(id, NetObject(o)).first->second;
        return void(broadcast(room, MsgType::Instantiated, objectWire(kept), s.number));
    }
    case MsgType::Destroy: {
        auto it = room.objects.find(m[0].i());
        if (it == room.objects.end()) return fail(s, m.type, kBadView, "no object with view id " + std::to_string(m[0].i()));
        if (it->second.controller != s.number) {
            send(s, MsgType::Instantiated, objectWire(it->second)); // the refused remover gets its copy back
            return fail(s, m.type, kNotController, "only the client that controls an object removes it");
        }
        // The id is copied because erasing the object ends the life of the iterator it is read
        // from.
        const int32_t id = it->first;
        room.objects.erase(it);
        // Without this the calls kept for the object would still be replayed to later joiners, for
        // a view that is gone or whose id has been used again.
        unbuffer(room, id);
        return void(broadcast(room, MsgType::Destroyed, {id}, s.number));
    }
    case MsgType::TakeOwnership: {
        const int32_t id = m[0].i();
        if (auto it = room.objects.find(id); it != room.objects.end()) {
            // Room objects change hands; a player's own objects stay his.
            if (!it->second.roomObject && it->second.creator != s.number) {
                send(s, MsgType::OwnerChanged, {id, it->second.controller}); // the asker's copy goes back
                return fail(s, m.type, kNotController, "view id " + std::to_string(id) + " is another player's own object");
            }
            // Only the controller changes. The room object flag and the creator stay, so the rules
            // for departure and rejoin still apply to the object.
            it->second.controller = s.number;
        } else if (isSceneView(id)) room.sceneViewControllers[id] = s.number;
        else return fail(s, m.type, kBadView, "no object with view id " + std::to_string(id));
        // Sent without leaving out the asker, who needs the answer to know that the view is now
        // his.
        return void(broadcast(room, MsgType::OwnerChanged, {id, s.number}));
    }
    case MsgType::Rpc: {
        const int32_t id = m[0].i();
        const std::string& method = m[1].s();
        // These checks come before the ownership check and before anything is relayed, so a call
        // that is refused reaches nobody and is never buffered.
        if (!fits(method, kMaxNameBytes)) return fail(s, m.type, kBadArgument, "method names are 1 to 64 bytes");
        if (options.vocabulary)
            if (std::string why = options.vocabulary->checkCall(method, m[4].a()); !why.empty()) {
                fail(s, m.type, kBadArgument, why);
                return countBad(s, "Rpc: " + why); // last: it may close the session
            }
        // Calls on created objects come from their controller; a scene object's view (the chat)
        // takes calls from everyone in the room.
        if (!isSceneView(id)) {
            auto it = room.objects.find(id);
            if (it == room.objects.end()) return fail(s, m.type, kBadView, "no object with view id " + std::to_string(id));
            if (it->second.controller != s.number)
                return fail(s, m.type, kNotController, method + ": only the client that controls the object calls it");
        }
        // The relayed call carries the sender's number in place of the request's flags, so it
        // can be a byte longer: one that cannot go out is not kept either.
        auto bytes = tryEncode(MsgType::RpcCall, {id, method, s.number, m[4].a()});
        if (!bytes) return fail(s, m.type, kBadArgument, method + ": arguments too long to relay");
        // The message is encoded once and the same bytes serve both the relay and the buffer. The
        // relay has to come first, since buffering moves the bytes away.
        relay(room, *bytes, s.number, kRoomChannel);
        // Buffered calls are replayed to those who join later, by sendRoomState, until the object
        // is destroyed or the room's limits push out the oldest.
        if (m[3].b()) buffer(room, id, std::move(*bytes));
        return;
    }
    case MsgType::State:
        // A stream from a client that no longer controls the view is an ownership change in
        // flight: dropped, not counted as bad.
        if (controllerOf(room, m[0].i()) != s.number) return;
        // Nothing of the stream is stored here: a later joiner starts from the object as it was
        // created and catches up with the next update.
        return void(broadcast(room, MsgType::StateUpdate, {m[0].i(), m[1].i(), m[2].a()}, s.number, kStateChannel));
    default: return countBad(s, std::string(typeName(m.type)) + " is not handled here");
    }
}

// Every check comes before the session is changed, so a refused one stays ungreeted. Setting
// greeted is what lets handle accept other messages and what makes sweepUnfinished leave the
// connection alone.
void RoomServer::State::hello(Session& s, const Message& m) {
    if (s.greeted) return countBad(s, "a second Hello");
    // The client's own texts are cut to 64 bytes before they go into the reply, so an overlong one
    // cannot make the answer just as long.
    if (m[0].s() != options.appId || m[1].s() != options.gameVersion)
        return refuse(s, kWrongVersion, "this server serves " + options.appId + " version " + options.gameVersion + ", not " +
                                            m[0].s().substr(0, 64) + " version " + m[1].s().substr(0, 64));
    // The region is checked here once because later code indexes the region maps with s.region,
    // and indexing adds an entry for any code it does not know.
    if (!isRegionCode(m[4].s())) return refuse(s, kBadRegion, "unknown region \"" + m[4].s().substr(0, 64) + "\"");
    if (!fits(m[2].s(), kMaxNameBytes, true) || !fits(m[3].s(), kMaxUserIdBytes, true))
        return refuse(s, kBadArgument, "nickname or user id too long");
    s.greeted = true;
    ++greeted;
    s.nickname = m[2].s();
    s.userId = m[3].s();
    s.region = m[4].s();
    log(2, "connection " + std::to_string(s.id) + " is \"" + s.nickname + "\" in " + s.region);
    const auto [players, rooms] = onlineTotals();
    send(s, MsgType::Welcome, {s.region, players, rooms});
}

// Sends the whole list once; after that sendRoomLists sends only what changed to sessions with
// inLobby set. Hidden rooms are left out here.
void RoomServer::State::joinLobby(Session& s) {
    s.inLobby = true;
    send(s, MsgType::LobbyJoined, {}, kLobbyChannel);
    NetArray list;
    for (auto& [name, room] : regions[s.region].rooms)
        if (room->visible) list.push_back(roomListEntry(*room, false));
    for (auto& [name, room] : remoteRooms[s.region])
        if (room.visible) list.push_back(directoryEntry(name, room));
    // Long lists go in several messages, each within the size cap.
    for (size_t i = 0; i < list.size() || i == 0; i += 100) {
        // With 250 rooms the parts hold 100, 100 and 50. An empty lobby still gets one empty list,
        // because the loop always runs once, so the client can tell "no rooms" from "not answered
        // yet".
        NetArray part(list.begin() + long(std::min(i, list.size())), list.begin() + long(std::min(i + 100, list.size())));
        send(s, MsgType::RoomList, {NetValue(std::move(part))}, kLobbyChannel);
        if (list.empty()) break;
    }
}

// The cheap checks come first, then the choice of where the room is to live, and last the claim on
// its name, which may finish long after this call has returned. With joinOrCreate set, a room
// already known under the name is joined instead.
void RoomServer::State::createRoom(Session& s, const Message& m) {
    const std::string& name = m[0].s();
    const bool joinOrCreate = m[5].b();
    if (s.room) return fail(s, m.type, kAlreadyInRoom, "already in room \"" + s.room->name + "\"");
    if (!fits(name, kMaxNameBytes)) return fail(s, m.type, kBadArgument, "room names are 1 to 64 bytes");
    if (Room* existing = findRoom(s.region, name)) {
        if (joinOrCreate) return joinRoom(s, *existing);
        return fail(s, m.type, kRoomExists, "a room named \"" + name + "\" already exists");
    }
    if (const DirectoryRoom* remote = cluster ? remoteRoom(s.region, name) : nullptr; remote && joinOrCreate)
        return handOver(s, m.type, name, *remote);
    // Zero players and a negative time-to-live stand for the server's defaults. A time-to-live of
    // 0 is a real choice: leaving then gives up the seat at once, whatever the client asks. The
    // limits below apply to the defaults too.
    const int maxPlayers = m[1].i() == 0 ? options.defaultMaxPlayers : m[1].i();
    const int ttl = m[2].i() < 0 ? options.defaultPlayerTtlMs : m[2].i();
    if (maxPlayers < 1 || maxPlayers > kMaxRoomPlayers) return fail(s, m.type, kBadArgument, "a room holds 1 to 64 players");
    if (ttl > kMaxTtlMs) return fail(s, m.type, kBadArgument, "the player time-to-live is at most 300000 ms");
    if (std::max(roomCount(), process->rooms()) >= options.maxRooms) return fail(s, m.type, kServerFull, "the server holds no more rooms");
    if (!mayCreateRoom(s))
        return fail(s, m.type, kRateLimited, "this address has " + std::to_string(options.maxRoomsPerAddress) + " rooms open already");
    const NewRoom settings{maxPlayers, ttl, m[3].b(), m[4].b()};
    // Three answers are possible: no value means nowhere takes a new room now, an empty string
    // means this worker makes it, and any other string names the node that does.
    const std::optional<std::string> node = nodeForNewRoom();
    if (!node) {
        ++stats.refusedBusy;
        return fail(s, m.type, kServerBusy, "server busy: it takes no new rooms for now; try again shortly");
    }
    if (!node->empty()) return handOverNew(s, *node, name, settings);
    // A player greeted at the door takes his seat on the worker's own port, like any other's.
    if (atDoor(s)) return handOverNew(s, cluster->self().id, name, settings);
    // Holds copies of the name and settings, since it may run after the request is gone. The
    // address is charged for the room before the creator is seated. Passing creating as true
    // spares him the busy check and a second admit, as he was counted on the line below.
    auto make = [this, name, settings](Session& s) {
        process->load[size_t(worker)]->admit();
        Room& made = makeRoom(s.region, name, settings);
        roomMadeBy(made, s.address);
        joinRoom(s, made, true);
    };
    // Without a cluster no one else can take the name, and findRoom has already shown that it is
    // free here.
    if (!cluster) return make(s);
    if (!directoryUsable()) return fail(s, m.type, kDirectoryDown, "the room directory does not answer; try again");
    // The name is claimed in the directory first, so two nodes never both make it. Counted as
    // this worker's meanwhile, so the creators that follow are spread by it.
    std::atomic<int>& promised = process->load[size_t(worker)]->promised;
    // Must be matched by exactly one decrement. The callback does it before anything else, so that
    // none of its early returns can skip it.
    ++promised;
    // Shared between the question and the callback, because this function has returned by the time
    // either needs it.
    auto claimed = std::make_shared<bool>(false);
    askDirectory(
        s, [claimed, region = s.region, name](RoomDirectory& d) { *claimed = d.claimRoom(region, name); },
        [this, claimed, name, region = s.region, make, &promised](Session* s, bool failed) {
            --promised;
            // The client left while the directory was answering. If the name was claimed it has to
            // be given back, or it would stay taken with no room behind it.
            if (!s) {
                if (*claimed) releaseName(region, name);
                return;
            }
            if (failed) return fail(*s, MsgType::CreateRoom, kDirectoryDown, "the room directory does not answer; try again");
            if (!*claimed) return fail(*s, MsgType::CreateRoom, kRoomExists, "a room named \"" + name + "\" already exists");
            make(*s);
        });
}

// The name must be free in the region: emplace keeps an entry that exists already and throws the
// new room away, which would leave the returned reference dangling. The new room has no players
// and no master; the first one seated becomes master.
Room& RoomServer::State::makeRoom(const std::string& region, const std::string& name, const NewRoom& settings) {
    auto room = std::make_unique<Room>();
    room->name = name;
    room->region = region;
    room->maxPlayers = settings.maxPlayers;
    room->ttlMs = settings.ttlMs;
    room->open = settings.open;
    room->visible = settings.visible;
    Room& r = *room;
    regions[region].rooms.emplace(name, std::move(room));
    roomMade = true;
    log(2, "room \"" + name + "\" created in " + region);
    return r;
}

// Sends the refusal itself and returns true if there was one, so callers just return. Busy is told
// before closed and full. Reserved seats count as taken: in a room for 4, 2 players and 2
// reservations leave no place.
bool RoomServer::State::refuseSeat(Session& s, const Room& room, bool busyNow, int reserved) {
    if (busyNow) {
        ++stats.refusedBusy;
        fail(s, MsgType::JoinRoom, kServerBusy, "server busy: room \"" + room.name + "\" takes no new players for now; try again shortly");
    } else if (!room.open) {
        fail(s, MsgType::JoinRoom, kRoomClosed, "room \"" + room.name + "\" is closed");
    } else if (int(room.players.size()) + reserved >= room.maxPlayers) {
        fail(s, MsgType::JoinRoom, kRoomFull, "room \"" + room.name + "\" is full");
    } else {
        return false;
    }
    return true;
}

// Decides whether a join can be settled at once or must first ask the directory for reserved
// seats. An answer passed in as reserved skips the question. Either way seatPlayer does the
// seating and repeats the checks.
void RoomServer::State::joinRoom(Session& s, Room& room, bool creating, bool handedOver, std::optional<int> reserved) {
    if (atDoor(s)) return handOver(s, MsgType::JoinRoom, room.name, {cluster->self().id, int(room.players.size()), room.maxPlayers, room.open, room.visible});
    // Checked with no reservations first: a room that is closed or full already needs no question
    // to the directory.
    if (refuseSeat(s, room, busy && !creating, 0)) return;
    // Seats that other nodes' lobbies reserved count against the room; a room just made has none.
    if (reserved || creating || !cluster || !directoryUsable()) return seatPlayer(s, room, creating, handedOver, reserved.value_or(0));
    auto count = std::make_shared<int>(0);
    // Room and session may both be gone when the answer comes. The names are captured rather than
    // a reference, the room is looked up anew, and a null session means the client has left.
    askDirectory(
        s, [count, region = room.region, name = room.name](RoomDirectory& d) { *count = d.pendingReservations(region, name); },
        [this, count, handedOver, region = room.region, name = room.name](Session* s, bool failed) {
            if (!s) return;
            Room* now = findRoom(region, name);
            if (!now) return fail(*s, MsgType::JoinRoom, kRoomNotFound, "no room named \"" + name + "\"");
            // If the directory did not answer, reservations count as none: the join goes ahead on
            // what this worker knows.
            seatPlayer(*s, *now, false, handedOver, failed ? 0 : *count);
        });
}

void RoomServer::State::seatPlayer(Session& s, Room& room, bool creating, bool handedOver, int reserved) {
    // The order of the conditions matters, since admit takes note of a newcomer as it answers. It
    // is asked only when the player is not the creator, the worker is not busy and he was not
    // handed over.
    if (refuseSeat(s, room, !creating && (busy || (!handedOver && !process->load[size_t(worker)]->admit())), reserved)) return;
    Player p;
    p.number = nextPlayerNumber(room);
    // Zero means that no number is free, so the room is treated as full. Nothing has been changed
    // at this point.
    if (p.number == 0) return fail(s, MsgType::JoinRoom, kRoomFull, "room \"" + room.name + "\" is full");
    p.nickname = s.nickname;
    p.session = &s;
    const Bytes token = randomToken();
    std::copy(token.begin(), token.end(), p.token.begin());
    // The seat is complete, token included, before anyone hears of it. From here on the session,
    // the seat and the seated count must agree, and leaveRoom undoes all three.
    room.players.emplace(p.number, p);
    s.room = &room;
    s.number = p.number;
    s.inLobby = false;
    ++seated;
    if (full()) setBusy(true);
    if (room.master == 0) room.master = p.number;
    // The newcomer gets the room's state before the others hear of him. He is already in
    // room.players, so his own entry is in the list he receives.
    sendRoomState(s, room, p);
    broadcast(room, MsgType::PlayerEntered, playerWire(room.players[p.number]), p.number);
    roomChanged(room);
}

// Gives a seat back to whoever shows its token. The number, properties and token stay as they
// were; only the session and nickname are replaced. Open, full and busy are not checked, because
// the seat was never given up.
void RoomServer::State::rejoin(Session& s, const Message& m) {
    if (s.room) return fail(s, m.type, kAlreadyInRoom, "already in room \"" + s.room->name + "\"");
    Room* room = findRoom(s.region, m[0].s());
    if (!room) return fail(s, m.type, kRoomNotFound, "no room named \"" + m[0].s() + "\"");
    auto seat = std::find_if(room->players.begin(), room->players.end(), [&](auto& kv) { return sameToken(kv.second.token, m[1].bytes()); });
    if (seat == room->players.end()) return fail(s, m.type, kBadToken, "no seat in room \"" + room->name + "\" for this token");
    Player& p = seat->second;
    if (p.session) {
        // The old connection has not timed out yet: the token proves this is the same player.
        Session& old = *p.session;
        // The old session is cut from the room first, so dropping it does not treat the seat as
        // left. The peer is saved beforehand because the session may not be used after
        // dropSession.
        old.room = nullptr;
        ENetPeer* peer = old.peer;
        dropSession(old, true);
        enet_peer_disconnect_now(peer, 0);
    } else {
        broadcast(*room, MsgType::PlayerEntered, {p.number, s.nickname, true, propsToWire(p.props)}, p.number);
        ++seated; // a seated player's seat is never refused, even past the cap
    }
    p.session = &s;
    p.nickname = s.nickname;
    s.room = room;
    s.number = p.number;
    s.inLobby = false;
    // Runs after the session is set, so a player who returns to a room where everyone was away can
    // become its master. Otherwise the master stays as he is.
    switchMasterIfNeeded(*room);
    // The player's own objects went to the master while he was away: they are his again.
    for (auto& [id, o] : room->objects)
        if (o.creator == p.number && !o.roomObject && o.controller != p.number) {
            o.controller = p.number;
            broadcast(*room, MsgType::OwnerChanged, {id, p.number}, p.number);
        }
    // The state is sent in full, as to a new joiner, and last, so that it shows the new master and
    // the objects already given back.
    sendRoomState(s, *room, p);
}

void RoomServer::State::sendRoomState(Session& s, Room& room, const Player& p) {
    // Players and objects go in as many parts as they take; RoomJoined carries the last one.
    NetArray players, objects;
    size_t bytes = 0;
    auto add = [&](NetArray& into, NetArray entry) {
        // Each entry is measured as encoded, since names and properties vary in length. With 12000
        // bytes gathered, an entry of 400 would pass the limit of 12288, so the part is sent first
        // and the entry opens the next one. An entry too big by itself goes alone, and no empty
        // part is sent.
        const size_t size = encodedSize(NetValue(entry));
        if (bytes + size > kRoomStatePartBytes && (!players.empty() || !objects.empty())) {
            send(s, MsgType::RoomState, {NetValue(std::move(players)), NetValue(std::move(objects))});
            players.clear();
            objects.clear();
            bytes = 0;
        }
        bytes += size;
        into.push_back(std::move(entry));
    };
    // Players go before objects, so the creator and controller numbers of an object refer to
    // players the client has been told of.
    for (auto& [n, other] : room.players) add(players, playerWire(other));
    for (auto& [id, o] : room.objects) add(objects, objectWire(o));
    // The only message here that carries the token, and it goes to the seat's owner alone.
    send(s, MsgType::RoomJoined, {room.name, room.maxPlayers, room.ttlMs, room.open, room.visible, room.scene, room.master,
                                  p.number, Bytes(p.token.begin(), p.token.end()), std::move(players), std::move(objects)});
    // Replayed last and in the order they were made, as they act on the objects listed above.
    for (const BufferedCall& c : room.buffered) deliver(s, c.message, kRoomChannel);
}

// The session is detached first, so nothing below takes it for a member. The room reference must
// not be used after removePlayer, which may have removed the room.
void RoomServer::State::leaveRoom(Session& s, bool inactive) {
    Room& room = *s.room;
    const int32_t number = s.number;
    s.room = nullptr;
    s.number = 0;
    --seated;
    // The session may be leaving because its connection broke, and then there is no one to tell.
    if (s.peer && s.peer->state == ENET_PEER_STATE_CONNECTED) send(s, MsgType::LeftRoom, {});
    Player& p = room.players[number];
    if (inactive && room.ttlMs > 0) {
        // A null session marks the seat as kept. The player stays in room.players with his objects
        // and token until he rejoins or expireInactive finds the time passed.
        p.session = nullptr;
        p.inactiveUntil = Clock::now() + std::chrono::milliseconds(room.ttlMs);
        broadcast(room, MsgType::PlayerLeft, {number, true});
        switchMasterIfNeeded(room);
        roomChanged(room);
    } else {
        removePlayer(room, number);
    }
}

// Ends a seat for good. The steps run from the inside out: objects, the announcement, a new
// master, and the room itself last, since removeRoomIfEmpty may destroy it.
void RoomServer::State::removePlayer(Room& room, int32_t number) {
    room.players.erase(number);
    // The player's own objects go with him, with the calls buffered on them.
    for (auto it = room.objects.begin(); it != room.objects.end();) {
        if (it->second.creator == number && !it->second.roomObject) {
            const int32_t id = it->first;
            unbuffer(room, id);
            broadcast(room, MsgType::Destroyed, {id});
            // Erasing yields the next iterator, so the loop advances either there or in the branch
            // below, never both.
            it = room.objects.erase(it);
        } else {
            ++it;
        }
    }
    broadcast(room, MsgType::PlayerLeft, {number, false});
    switchMasterIfNeeded(room);
    roomChanged(room);
    removeRoomIfEmpty(room);
}

// Does nothing while the master is connected, so it can be called after any change of seats.
// Otherwise the first connected player in the map's order takes over.
void RoomServer::State::switchMasterIfNeeded(Room& room) {
    auto current = room.players.find(room.master);
    if (current != room.players.end() && current->second.session) return;
    int32_t next = 0;
    for (auto& [n, p] : room.players)
        if (p.session) { next = n; break; }
    if (next == room.master) return;
    const int32_t old = room.master;
    room.master = next;
    // Nobody is connected: the room stays without a master until rejoin or seatPlayer provides
    // one, and the objects keep their controllers until then.
    if (next == 0) return;
    broadcast(room, MsgType::MasterSwitched, {next});
    // Room objects, and objects left by a player who is gone, follow the master client.
    for (auto& [id, o] : room.objects) {
        // The count is tested first because indexing with an absent number would add an empty
        // player to the room.
        const bool ownerGone = !room.players.count(o.controller) || !room.players[o.controller].session;
        if ((o.roomObject && o.controller == old) || ownerGone) {
            o.controller = next;
            broadcast(room, MsgType::OwnerChanged, {id, next});
        }
    }
}

// The last step of a seat's removal: callers must not touch the room afterwards. Seats kept for
// absent players hold it open.
void RoomServer::State::removeRoomIfEmpty(Room& room) {
    if (!room.players.empty()) return;
    log(2, "room \"" + room.name + "\" removed");
    Region& region = regions[room.region];
    // Copied out because both strings live in the room, and the directory entry is released only
    // after the room is erased.
    const std::string name = room.name, code = room.region;
    region.changed.push_back(name);
    // Needs the creator's address, so it has to run while the room still exists.
    roomGone(room);
    region.rooms.erase(name); // `room` is gone from here on
    directoryDirty = siblingsDirty = true;
    if (cluster) releaseName(code, name);
}

void RoomServer::State::expireInactive(TimePoint now) {
    for (auto& [code, region] : regions) {
        // Gathered first and removed afterwards, because removePlayer changes the very maps being
        // walked. Names are kept instead of pointers, as a room can vanish during the removals.
        std::vector<std::pair<std::string, int32_t>> expired;
        for (auto& [name, room] : region.rooms)
            for (auto& [n, p] : room->players)
                if (!p.session && p.inactiveUntil <= now) expired.emplace_back(name, n);
        // Removing the last player removes the room: look it up again each time.
        for (auto& [name, n] : expired)
            if (auto it = region.rooms.find(name); it != region.rooms.end()) removePlayer(*it->second, n);
    }
}

// Sends each lobby only the rooms that changed since the last run, read as they are now: a room
// that changed five times appears once.
void RoomServer::State::sendRoomLists() {
    for (auto& [code, region] : regions) {
        if (region.changed.empty()) continue;
        std::sort(region.changed.begin(), region.changed.end());
        region.changed.erase(std::unique(region.changed.begin(), region.changed.end()), region.changed.end());
        NetArray list;
        for (const std::string& name : region.changed) {
            auto it = region.rooms.find(name);
            // A name missing here may still be alive on another node or worker, so the directory's
            // view is asked before the room is reported as removed.
            const DirectoryRoom* remote = it == region.rooms.end() ? remoteRoom(code, name) : nullptr;
            if (remote) list.push_back(directoryEntry(name, *remote));
            else if (it == region.rooms.end()) list.push_back(NetArray{name, 0, 0, false, false, true});
            else list.push_back(roomListEntry(*it->second, false));
        }
        region.changed.clear();
        for (size_t i = 0; i < list.size(); i += 100) {
            NetArray part(list.begin() + long(i), list.begin() + long(std::min(i + 100, list.size())));
            // Encoded once for each part, and the same bytes go to every session in that region's
            // lobby.
            const Bytes bytes = encode(MsgType::RoomList, {NetValue(std::move(part))});
            for (auto& [id, s] : sessions)
                if (s.inLobby && s.region == code) deliver(s, bytes, kLobbyChannel);
        }
    }
}

// The totals are taken once, so all lobbies are told the same numbers in one round; players inside
// a room get none.
void RoomServer::State::sendStats() {
    const auto [players, rooms] = onlineTotals();
    for (auto& [id, s] : sessions)
        if (s.inLobby) send(s, MsgType::Stats, {players, rooms}, kLobbyChannel);
}

} // namespace network
