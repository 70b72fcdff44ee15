// The room server as one node of a cluster: its rooms and figures published in the directory
// (Redis), the other nodes' rooms merged into its lobbies, and joins handed over to the node
// that holds the room, with a reserved seat.
#include "platform/network/room_server_state.h"

#include <sodium.h>

#include <climits>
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
    std::unique_ptr<RoomDirectory> directory; // a connection of its own
    std::mutex mutex;
    std::condition_variable wake;
    bool stop = false;
    // From the server's thread: what to publish, and names to give back.
    bool fresh = false, busy = false;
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
            const bool isBusy = busy;
            lock.unlock();
            try {
                // A name not given back runs out with the heartbeat anyway.
                for (const auto& [region, name] : names) directory->releaseRoom(region, name);
                if (beat) directory->publish(beat->first, beat->second, isBusy);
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
    process->workerIds.push_back(self.id);
    if (options.redisUrl.empty()) {
        // The workers of this process alone: their directory is in memory and answers at once.
        cluster = std::make_unique<SharedDirectory>(process->directory, self);
        cluster->publish(0, {});
        lastHandedRooms = lastRead = Clock::now();
        return;
    }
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
    if (directorySync) {
        {
            std::lock_guard lock(directorySync->mutex);
            directorySync->stop = true;
        }
        directorySync->wake.notify_one();
        directorySync->thread.join();
        directorySync.reset();
    }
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
            if (room.node != cluster->self().id) others[code][name] = std::move(room);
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
    clusterNodes = std::move(view.nodes);
    directoryDown = false;
}

void RoomServer::State::clusterTick(TimePoint now) {
    if (!cluster) return;
    if (!directorySync) {
        // In memory: beats and reads cost a lock, not a round trip.
        // A room just made is told at once: its creator's friends ask the other workers for it.
        if (roomMade || (directoryDirty && now - lastHandedRooms >= std::chrono::milliseconds(50)) ||
            now - lastHandedRooms >= std::chrono::seconds(1)) {
            roomMade = false;
            cluster->publish(greetedCount(), localRooms(), busy);
            lastHandedRooms = now;
            directoryDirty = false;
        }
        if (now - lastRead >= std::chrono::milliseconds(100)) {
            lastRead = now;
            applyDirectory(cluster->read());
        }
        return;
    }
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
            sync.busy = busy;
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
        for (const auto& [id, node] : clusterNodes)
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
    if (!directorySync) {
        cluster->releaseRoom(region, name); // the workers' own directory, in memory
        return;
    }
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
    auto node = clusterNodes.find(room.node);
    if (node == clusterNodes.end()) return fail(s, op, kRoomNotFound, "no room named \"" + name + "\"");
    if (!room.open) return fail(s, op, kRoomClosed, "room \"" + name + "\" is closed");
    if (!mayReserve(s, Clock::now()))
        return fail(s, op, kRateLimited, "this address holds " + std::to_string(options.maxReservationsPerAddress) + " reserved seats already");
    if (!directoryUsable()) return fail(s, op, kDirectoryDown, "the room directory does not answer; try again");
    // A sibling worker's seat counts against its pace from the moment it is reserved.
    const int w = process->workerOf(room.node);
    if (nodeBusy(room.node) || (w >= 0 && !process->load[size_t(w)]->admit())) {
        ++stats.refusedBusy;
        return fail(s, op, kServerBusy, "server busy: room \"" + name + "\" takes no new players for now; try again shortly");
    }
    const Bytes token = randomToken();
    const std::string text = tokenText(token);
    ClusterDirectory::Reservation r;
    try {
        r = cluster->reserve(s.region, name, room.players, room.maxPlayers, text);
    } catch (const DirectoryError& e) {
        directoryFailed(e);
        return fail(s, op, kDirectoryDown, "the room directory does not answer; try again");
    }
    if (r == ClusterDirectory::Reservation::Full) return fail(s, op, kRoomFull, "room \"" + name + "\" is full");
    if (r == ClusterDirectory::Reservation::Gone) return fail(s, op, kRoomNotFound, "no room named \"" + name + "\"");
    log(2, "connection " + std::to_string(s.id) + " handed over to node " + room.node + " for room \"" + name + "\"");
    reservationMade(s, text);
    redirect(s, name, node->second, token);
}

void RoomServer::State::redirect(Session& s, const std::string& name, const NodeInfo& node, const Bytes& token) {
    // A worker of this process is reached at the address the client already uses.
    const bool sibling = process->workerOf(node.id) >= 0 && options.advertiseHost.empty();
    const Key& key = node.publicKey;
    send(s, MsgType::Redirect, {name, sibling ? std::string() : node.host, int32_t(node.port), Bytes(key.begin(), key.end()), token});
}

bool RoomServer::State::nodeBusy(const std::string& node) const {
    if (const int w = process->workerOf(node); w >= 0) return process->load[size_t(w)]->busy.load() || process->load[size_t(w)]->paced();
    auto it = clusterNodes.find(node);
    return it != clusterNodes.end() && it->second.busy;
}

std::optional<std::string> RoomServer::State::nodeForNewRoom() {
    if (!cluster) return busy || process->load[size_t(worker)]->paced() ? std::nullopt : std::optional<std::string>("");
    // The least loaded worker of this process that is not busy, this one when it is as good as
    // any; but never one far ahead of a busy one: a worker busy for a moment (the first one
    // greets every player) would otherwise see every new room of a storm go to its siblings,
    // which then carry more than they can. Past that, the creator is asked to try again.
    std::optional<std::string> best;
    int bestRooms = 0, fewest = INT_MAX;
    for (size_t w = 0; w < process->workerIds.size(); ++w) {
        const Process::Load& l = *process->load[w];
        if (!clusterNodes.count(process->workerIds[w])) continue;
        const int rooms = l.rooms.load() + l.promised.load();
        fewest = std::min(fewest, rooms);
        if (l.busy.load() || l.paced()) continue;
        if (!best || rooms < bestRooms || (rooms == bestRooms && int(w) == worker)) best = process->workerIds[w], bestRooms = rooms;
    }
    if (best && bestRooms <= fewest + std::max(8, fewest / 8)) return *best == cluster->self().id ? std::string() : *best;
    best.reset();
    // Every worker here is busy: another node of the cluster with room takes it.
    for (const auto& [id, node] : clusterNodes) {
        if (process->workerOf(id) >= 0 || node.busy) continue;
        if (!best || node.rooms < bestRooms) best = id, bestRooms = node.rooms;
    }
    return best;
}

void RoomServer::State::handOverNew(Session& s, const std::string& node, const std::string& name, const NewRoom& settings) {
    auto info = clusterNodes.find(node);
    if (info == clusterNodes.end()) return fail(s, MsgType::CreateRoom, kDirectoryDown, "the room directory does not answer; try again");
    const Bytes token = randomToken();
    try {
        if (!cluster->reserveNew(s.region, name, node, settings, tokenText(token)))
            return fail(s, MsgType::CreateRoom, kRoomExists, "a room named \"" + name + "\" already exists");
    } catch (const DirectoryError& e) {
        directoryFailed(e);
        return fail(s, MsgType::CreateRoom, kDirectoryDown, "the room directory does not answer; try again");
    }
    if (const int w = process->workerOf(node); w >= 0) {
        ++process->load[size_t(w)]->promised;
        process->load[size_t(w)]->admit();
    }
    log(2, "connection " + std::to_string(s.id) + " sent to node " + node + " to make room \"" + name + "\"");
    redirect(s, name, info->second, token);
}

void RoomServer::State::joinReserved(Session& s, const Message& m) {
    if (s.room) return fail(s, m.type, kAlreadyInRoom, "already in room \"" + s.room->name + "\"");
    if (!cluster) return fail(s, m.type, kBadToken, "this server is not part of a cluster");
    if (!directoryUsable()) return fail(s, m.type, kDirectoryDown, "the room directory does not answer; try again");
    std::optional<Seat> seat;
    const std::string text = tokenText(m[0].bytes());
    try {
        seat = cluster->takeReservation(text);
    } catch (const DirectoryError& e) {
        directoryFailed(e);
        return fail(s, m.type, kDirectoryDown, "the room directory does not answer; try again");
    }
    if (seat) reservationTaken(text);
    if (!seat || seat->region != s.region) return fail(s, m.type, kBadToken, "no seat is reserved for this token (a seat is kept 15 s)");
    Room* room = findRoom(seat->region, seat->name);
    if (seat->create) {
        // The lobby chose this node for a new room and claimed its name for it.
        if (const int w = process->workerOf(cluster->self().id); w >= 0 && process->load[size_t(w)]->promised > 0)
            --process->load[size_t(w)]->promised;
        if (!room) {
            room = &makeRoom(seat->region, seat->name, *seat->create);
            roomMadeBy(*room, s.address); // the lobby counted the address's rooms; so does this worker
            return joinRoom(s, *room, true);
        }
    }
    if (!room) return fail(s, m.type, kRoomNotFound, "no room named \"" + seat->name + "\"");
    joinRoom(s, *room, false, true);
}

} // namespace network
