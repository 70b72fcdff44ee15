// The room server as one node of a cluster: its rooms and figures published in the directory
// (Redis), the other nodes' rooms merged into its lobbies, and joins handed over to the node
// that holds the room, with a reserved seat.
#include "platform/network/room_server_state.h"

#include <sodium.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace network {

namespace {
// Redis calls made while relaying wait this long at most.
constexpr int kRelayingTimeoutMs = 250;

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

struct RoomServer::State::DirectorySync {
    std::unique_ptr<ClusterDirectory> directory; // a connection of its own
    std::mutex mutex;
    std::condition_variable wake;
    bool stop = false;
    // From the server's thread: what to publish, and names to give back.
    bool fresh = false;
    int players = 0;
    std::vector<LocalRoom> rooms;
    std::vector<std::pair<std::string, std::string>> releases;
    // To the server's thread: the latest read, or why it failed.
    std::optional<ClusterView> view;
    std::optional<std::string> error;
    std::thread thread;

    void run() {
        auto lastRead = Clock::now();
        for (;;) {
            std::unique_lock lock(mutex);
            wake.wait_for(lock, std::chrono::milliseconds(50), [&] { return stop || fresh; });
            if (stop) return;
            std::optional<std::pair<int, std::vector<LocalRoom>>> beat;
            if (fresh) beat.emplace(players, std::move(rooms));
            fresh = false;
            std::vector<std::pair<std::string, std::string>> names;
            names.swap(releases);
            lock.unlock();
            try {
                // A name not given back runs out with the heartbeat anyway.
                for (const auto& [region, name] : names) directory->releaseRoom(region, name);
                if (beat) directory->publish(beat->first, beat->second);
                if (Clock::now() - lastRead >= std::chrono::milliseconds(500)) {
                    lastRead = Clock::now();
                    ClusterView v = directory->read();
                    std::lock_guard hold(mutex);
                    view = std::move(v);
                }
            } catch (const DirectoryError& e) {
                std::lock_guard hold(mutex);
                error = e.what();
            }
        }
    }
};

RoomServer::State::State() = default;
RoomServer::State::~State() { leaveCluster(); }

int RoomServer::State::greetedCount() const {
    int players = 0;
    for (const auto& [id, s] : sessions) players += s->greeted;
    return players;
}

void RoomServer::State::joinCluster(uint16_t boundPort) {
    Bytes id = randomToken();
    id.resize(8);
    NodeInfo self;
    self.id = tokenText(id);
    self.host = options.advertiseHost.empty() ? options.bindAddress : options.advertiseHost;
    self.port = boundPort;
    self.publicKey = keys.publicKey;
    const RedisUrl url = parseRedisUrl(options.redisUrl);
    cluster = std::make_unique<ClusterDirectory>(url, self, kRelayingTimeoutMs);
    directorySync = std::make_unique<DirectorySync>();
    directorySync->directory = std::make_unique<ClusterDirectory>(url, self);
    // The first beat and read before any player comes, so the first lobby sees the cluster.
    cluster->publish(0, {});
    applyDirectory(cluster->read());
    lastHandedRooms = Clock::now();
    directorySync->thread = std::thread([sync = directorySync.get()] { sync->run(); });
    log(1, "node " + self.id + " joined the cluster");
    if (self.host == "0.0.0.0") log(1, "other nodes will send players to 0.0.0.0: give --advertise the address they can reach");
}

void RoomServer::State::leaveCluster() {
    if (!cluster) return;
    {
        std::lock_guard lock(directorySync->mutex);
        directorySync->stop = true;
    }
    directorySync->wake.notify_one();
    directorySync->thread.join();
    directorySync.reset();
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
    directoryRetryAt = Clock::now() + std::chrono::seconds(1);
}

void RoomServer::State::applyDirectory(ClusterView view) {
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
    DirectorySync& sync = *directorySync;
    // Changes go out soon; an idle node still beats well before its keys run out.
    const bool handRooms = (directoryDirty && now - lastHandedRooms >= std::chrono::milliseconds(200)) ||
                           now - lastHandedRooms >= std::chrono::seconds(1);
    std::vector<LocalRoom> rooms;
    if (handRooms) rooms = localRooms();
    std::optional<ClusterView> view;
    std::optional<std::string> error;
    {
        std::lock_guard lock(sync.mutex);
        if (handRooms) {
            sync.players = greetedCount();
            sync.rooms = std::move(rooms);
            sync.fresh = true;
        }
        view.swap(sync.view);
        error.swap(sync.error);
    }
    if (handRooms) {
        sync.wake.notify_one();
        lastHandedRooms = now;
        directoryDirty = false;
    }
    if (error) directoryFailed(DirectoryError(*error));
    if (view) applyDirectory(std::move(*view));
}

std::pair<int, int> RoomServer::State::onlineTotals() const {
    int players = greetedCount();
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

void RoomServer::State::releaseName(const std::string& region, const std::string& name) {
    {
        std::lock_guard lock(directorySync->mutex);
        directorySync->releases.emplace_back(region, name);
    }
    directorySync->wake.notify_one();
}

int RoomServer::State::reservedSeats(const Room& room) {
    if (!cluster || !directoryUsable()) return 0;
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
    if (!mayReserve(s, Clock::now()))
        return fail(s, op, kRateLimited, "this address holds " + std::to_string(options.maxReservationsPerAddress) + " reserved seats already");
    if (!directoryUsable()) return fail(s, op, kDirectoryDown, "the room directory does not answer; try again");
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
    reservationsMade.emplace_back(Clock::now() + std::chrono::seconds(ClusterDirectory::kReservationSeconds), s.address);
}

void RoomServer::State::joinReserved(Session& s, const Message& m) {
    if (s.room) return fail(s, m.type, kAlreadyInRoom, "already in room \"" + s.room->name + "\"");
    if (!cluster) return fail(s, m.type, kBadToken, "this server is not part of a cluster");
    if (!directoryUsable()) return fail(s, m.type, kDirectoryDown, "the room directory does not answer; try again");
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
