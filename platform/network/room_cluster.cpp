// The room server as one node of a cluster: its rooms and figures published in the directory
// (Redis), the other nodes' rooms merged into its lobbies, and joins handed over to the node
// that holds the room, with a reserved seat.
#include "platform/network/room_server_state.h"

#include <sodium.h>

namespace network {

namespace {
std::string tokenText(const Bytes& token) {
    std::string out(token.size() * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), token.data(), token.size());
    out.pop_back();
    return out;
}

bool sameEntry(const DirectoryRoom& a, const DirectoryRoom& b) {
    return a.node == b.node && a.players == b.players && a.maxPlayers == b.maxPlayers && a.open == b.open && a.visible == b.visible;
}
} // namespace

void RoomServer::State::joinCluster(uint16_t boundPort) {
    Bytes id = randomToken();
    id.resize(8);
    NodeInfo self;
    self.id = tokenText(id);
    self.host = options.advertiseHost.empty() ? options.bindAddress : options.advertiseHost;
    self.port = boundPort;
    self.publicKey = keys.publicKey;
    cluster = std::make_unique<ClusterDirectory>(parseRedisUrl(options.redisUrl), self);
    beat();
    readDirectory();
    log(1, "node " + self.id + " joined the cluster");
}

void RoomServer::State::leaveCluster() {
    if (!cluster) return;
    try {
        cluster->leave(localRooms());
    } catch (const DirectoryError& e) {
        log(1, e.what());
    }
    cluster.reset();
}

std::vector<LocalRoom> RoomServer::State::localRooms() const {
    std::vector<LocalRoom> out;
    for (const auto& [code, region] : regions)
        for (const auto& [name, room] : region.rooms)
            out.push_back({code, name, int(room->players.size()), room->maxPlayers, room->open, room->visible});
    return out;
}

void RoomServer::State::directoryFailed(const DirectoryError& e) {
    // Said once until the directory answers again; the node goes on serving its own rooms.
    if (!directoryDown) log(1, std::string(e.what()) + "; serving this node's rooms only until it answers");
    directoryDown = true;
}

void RoomServer::State::beat() {
    int players = 0;
    for (const auto& [id, s] : sessions) players += s->greeted;
    cluster->publish(players, localRooms());
    lastBeat = Clock::now();
    directoryDirty = false;
}

void RoomServer::State::readDirectory() {
    ClusterView view = cluster->read();
    lastDirectoryRead = Clock::now();
    std::map<std::string, std::map<std::string, DirectoryRoom>> others;
    for (auto& [code, rooms] : view.rooms)
        for (auto& [name, room] : rooms)
            if (room.node != cluster->self().id) others[code][name] = room;
    // Lobbies hear of the rooms that came, went or changed on other nodes.
    auto announce = [&](const auto& from, const auto& to) {
        for (const auto& [code, rooms] : from)
            for (const auto& [name, room] : rooms) {
                auto region = to.find(code);
                const DirectoryRoom* now = nullptr;
                if (region != to.end())
                    if (auto it = region->second.find(name); it != region->second.end()) now = &it->second;
                if (!now || !sameEntry(*now, room)) regions[code].changed.push_back(name);
            }
    };
    announce(remoteRooms, others);
    announce(others, remoteRooms);
    remoteRooms = std::move(others);
    clusterView = std::move(view);
    directoryDown = false;
}

void RoomServer::State::clusterTick(TimePoint now) {
    if (!cluster) return;
    try {
        // Changes go out soon; an idle node still beats before its keys run out.
        if ((directoryDirty && now - lastBeat >= std::chrono::milliseconds(200)) || now - lastBeat >= std::chrono::seconds(1)) beat();
        if (now - lastDirectoryRead >= std::chrono::milliseconds(500)) readDirectory();
    } catch (const DirectoryError& e) {
        lastBeat = lastDirectoryRead = now;
        directoryFailed(e);
    }
}

std::pair<int, int> RoomServer::State::onlineTotals() const {
    int players = 0;
    for (const auto& [id, s] : sessions) players += s->greeted;
    int rooms = roomCount();
    if (cluster)
        for (const auto& [id, node] : clusterView.nodes)
            if (id != cluster->self().id) players += node.players, rooms += node.rooms;
    return {players, rooms};
}

const DirectoryRoom* RoomServer::State::remoteRoom(const std::string& region, const std::string& name) const {
    auto r = remoteRooms.find(region);
    if (r == remoteRooms.end()) return nullptr;
    auto it = r->second.find(name);
    return it == r->second.end() ? nullptr : &it->second;
}

int RoomServer::State::reservedSeats(const Room& room) {
    if (!cluster) return 0;
    try {
        return cluster->pendingReservations(room.region, room.name);
    } catch (const DirectoryError& e) {
        directoryFailed(e);
        return 0;
    }
}

void RoomServer::State::handOver(Session& s, MsgType op, const std::string& name, const DirectoryRoom& room) {
    auto node = clusterView.nodes.find(room.node);
    if (node == clusterView.nodes.end()) return fail(s, op, kRoomNotFound, "no room named \"" + name + "\"");
    if (!room.open) return fail(s, op, kRoomClosed, "room \"" + name + "\" is closed");
    const Bytes token = randomToken();
    ClusterDirectory::Reservation r;
    try {
        r = cluster->reserve(s.region, name, room.players, room.maxPlayers, tokenText(token));
    } catch (const DirectoryError& e) {
        directoryFailed(e);
        return fail(s, op, kDirectoryDown, "the room directory does not answer; try again");
    }
    if (r == ClusterDirectory::Reservation::Full) return fail(s, op, kRoomFull, "room \"" + name + "\" is full");
    if (r == ClusterDirectory::Reservation::Gone) return fail(s, op, kRoomNotFound, "no room named \"" + name + "\"");
    const Key& key = node->second.publicKey;
    log(2, "connection " + std::to_string(s.id) + " handed over to node " + room.node + " for room \"" + name + "\"");
    send(s, MsgType::Redirect, {name, node->second.host, int32_t(node->second.port), Bytes(key.begin(), key.end()), token});
}

void RoomServer::State::joinReserved(Session& s, const Message& m) {
    if (s.room) return fail(s, m.type, kAlreadyInRoom, "already in room \"" + s.room->name + "\"");
    if (!cluster) return fail(s, m.type, kBadToken, "this server is not part of a cluster");
    std::optional<std::pair<std::string, std::string>> seat;
    try {
        seat = cluster->takeReservation(tokenText(m[0].bytes()));
    } catch (const DirectoryError& e) {
        directoryFailed(e);
        return fail(s, m.type, kDirectoryDown, "the room directory does not answer; try again");
    }
    if (!seat || seat->first != s.region) return fail(s, m.type, kBadToken, "no seat is reserved for this token (a seat is kept 15 s)");
    Room* room = findRoom(seat->first, seat->second);
    if (!room) return fail(s, m.type, kRoomNotFound, "no room named \"" + seat->second + "\"");
    joinRoom(s, *room);
}

} // namespace network
