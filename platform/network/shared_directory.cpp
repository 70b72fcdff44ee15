/*
 * Tracks which worker owns each room name, what each worker last published, and which seats are
 * promised to players on their way. Every SharedDirectory holds the same Store and takes its mutex
 * for each operation, so a check and the change that follows it are one step to the other workers.
 * A join goes through reserve or reserveNew, which file a seat under a token, and takeReservation
 * later redeems that token once. Entries lapse by time, so a worker has to keep calling publish to
 * hold on to its listing and its names.
 */
#include "platform/network/shared_directory.h"

#include <map>
#include <set>

namespace network {

namespace {
using Clock = std::chrono::steady_clock;
using RoomKey = std::pair<std::string, std::string>; // region, name
constexpr auto kNodeTtl = std::chrono::seconds(RoomDirectory::kNodeTtlSeconds);
constexpr auto kSeatTtl = std::chrono::seconds(RoomDirectory::kReservationSeconds);
} // namespace

// The state common to all workers; its mutex guards every map here. Each entry carries its own end
// time and no timer removes it, so a lapsed entry stays until some call runs expire, and code that
// skips expire must compare the times itself.
struct SharedDirectory::Store {
    std::mutex mutex;
    struct Node {
        NodeInfo info;
        std::vector<LocalRoom> rooms;
        Clock::time_point until;
    };
    std::map<std::string, Node> nodes;
    struct Name {
        std::string node;
        Clock::time_point until;
    };
    std::map<RoomKey, Name> names;
    struct Held {
        RoomKey room;
        std::optional<NewRoom> create;
        Clock::time_point until;
    };
    std::map<std::string, Held> seats;             // token -> seat
    // A multiset, because two holds made at the same clock reading have equal times and must still
    // count as two.
    std::map<RoomKey, std::multiset<Clock::time_point>> pending; // seats held in a made room

    // Names and seats run out as the Redis keys do; called with the lock held.
    void expire(Clock::time_point now) {
        std::erase_if(nodes, [&](auto& n) { return n.second.until <= now; });
        std::erase_if(names, [&](auto& n) { return n.second.until <= now; });
        std::erase_if(seats, [&](auto& s) { return s.second.until <= now; });
        // The times are sorted, so upper_bound cuts off all those at or before now, the same limit
        // the other maps use. Rooms left with no holds are dropped next, which also clears the
        // empty entries reserve can leave behind.
        for (auto& [room, times] : pending) times.erase(times.begin(), times.upper_bound(now));
        std::erase_if(pending, [](auto& p) { return p.second.empty(); });
    }
};

std::shared_ptr<SharedDirectory::Store> SharedDirectory::makeStore() { return std::make_shared<Store>(); }

SharedDirectory::SharedDirectory(std::shared_ptr<Store> store, NodeInfo self) : RoomDirectory(std::move(self)), store_(std::move(store)) {}

bool SharedDirectory::claimRoom(const std::string& region, const std::string& name) {
    std::lock_guard lock(store_->mutex);
    const auto now = Clock::now();
    store_->expire(now);
    // emplace leaves an existing entry alone, so of two workers claiming one name the first wins.
    // A worker that already holds the name gets false as well, and its time is not extended.
    return store_->names.emplace(RoomKey{region, name}, Store::Name{self_.id, now + kNodeTtl}).second;
}

void SharedDirectory::releaseRoom(const std::string& region, const std::string& name) {
    std::lock_guard lock(store_->mutex);
    auto it = store_->names.find({region, name});
    // The name may have lapsed and been claimed by another worker since, so it is erased only
    // while it is still this one's.
    if (it != store_->names.end() && it->second.node == self_.id) store_->names.erase(it);
    store_->pending.erase({region, name});
}

std::optional<std::string> SharedDirectory::ownerOf(const std::string& region, const std::string& name) {
    std::lock_guard lock(store_->mutex);
    store_->expire(Clock::now());
    auto it = store_->names.find({region, name});
    if (it == store_->names.end()) return std::nullopt;
    return it->second.node;
}

RoomDirectory::Reservation SharedDirectory::reserve(const std::string& region, const std::string& name, int players, int maxPlayers,
                                                    const std::string& token) {
    std::lock_guard lock(store_->mutex);
    const auto now = Clock::now();
    store_->expire(now);
    const RoomKey key{region, name};
    if (!store_->names.count(key)) return Reservation::Gone;
    auto& held = store_->pending[key];
    // Held seats count as taken, though their players are not yet in the caller's number. With
    // maxPlayers 10 and 7 players, two holds leave room for one more, while three make the room
    // Full.
    if (players + int(held.size()) >= maxPlayers) return Reservation::Full;
    held.insert(now + kSeatTtl);
    // The seat and its hold share one end time, so an unused token stops working just as its place
    // becomes free again.
    store_->seats[token] = {key, std::nullopt, now + kSeatTtl};
    return Reservation::Reserved;
}

bool SharedDirectory::reserveNew(const std::string& region, const std::string& name, const std::string& node, const NewRoom& room,
                                 const std::string& token) {
    std::lock_guard lock(store_->mutex);
    const auto now = Clock::now();
    store_->expire(now);
    const RoomKey key{region, name};
    // The name goes to the chosen node before the room exists, so a second join cannot create it
    // elsewhere. That node's publish renews the entry once it lists the room; otherwise it lapses
    // after kNodeTtl.
    if (!store_->names.emplace(key, Store::Name{node, now + kNodeTtl}).second) return false;
    store_->seats[token] = {key, room, now + kSeatTtl};
    return true;
}

std::optional<Seat> SharedDirectory::takeReservation(const std::string& token) {
    std::lock_guard lock(store_->mutex);
    store_->expire(Clock::now());
    auto it = store_->seats.find(token);
    if (it == store_->seats.end()) return std::nullopt;
    Seat seat{it->second.room.first, it->second.room.second, it->second.create};
    // Only reserve adds a hold to pending; a seat from reserveNew carries create and has none to
    // give back.
    if (!seat.create)
        if (auto p = store_->pending.find(it->second.room); p != store_->pending.end() && !p->second.empty())
            p->second.erase(std::prev(p->second.end())); // the latest hold goes; each is as good as another
    store_->seats.erase(it);
    return seat;
}

int SharedDirectory::pendingReservations(const std::string& region, const std::string& name) {
    std::lock_guard lock(store_->mutex);
    store_->expire(Clock::now());
    auto it = store_->pending.find({region, name});
    return it == store_->pending.end() ? 0 : int(it->second.size());
}

void SharedDirectory::publish(int players, const std::vector<LocalRoom>& rooms, bool busy) {
    // self_ belongs to this object and not to the Store, so it is filled in before the lock; two
    // publish calls on one object must not overlap.
    self_.players = players;
    self_.rooms = int(rooms.size());
    self_.busy = busy;
    std::lock_guard lock(store_->mutex);
    const auto now = Clock::now();
    store_->nodes[self_.id] = {self_, rooms, now + kNodeTtl};
    for (const LocalRoom& r : rooms) {
        auto& n = store_->names[{r.region, r.name}];
        // An empty node means the lookup above has just inserted the entry. Since expire is not
        // run here, a lapsed name can still be present and is taken over; a live name of another
        // worker is left as it is.
        if (n.node.empty() || n.node == self_.id || n.until <= now) n = {self_.id, now + kNodeTtl};
    }
}

ClusterView SharedDirectory::read() {
    ClusterView view;
    std::lock_guard lock(store_->mutex);
    store_->expire(Clock::now());
    for (const auto& [id, node] : store_->nodes) {
        view.nodes[id] = node.info;
        view.players += node.info.players;
        view.roomCount += node.info.rooms;
        // If two nodes list the same room, the one with the later id in map order is kept, while
        // the totals above count both.
        for (const LocalRoom& r : node.rooms) view.rooms[r.region][r.name] = {id, r.players, r.maxPlayers, r.open, r.visible};
    }
    return view;
}

std::optional<DirectoryRoom> SharedDirectory::find(const std::string& region, const std::string& name) {
    std::lock_guard lock(store_->mutex);
    const auto now = Clock::now();
    for (const auto& [id, node] : store_->nodes) {
        // Lapsed nodes are skipped here instead of erased. The search covers published rooms only,
        // so a name that is claimed but not yet published is not found.
        if (node.until <= now) continue;
        for (const LocalRoom& r : node.rooms)
            if (r.name == name && r.region == region) return DirectoryRoom{id, r.players, r.maxPlayers, r.open, r.visible};
    }
    return std::nullopt;
}

void SharedDirectory::leave(const std::vector<LocalRoom>& rooms) {
    // releaseRoom takes the same non-recursive mutex, so these calls must finish before the lock
    // below. Names missing from rooms stay until their time runs out.
    for (const LocalRoom& r : rooms) releaseRoom(r.region, r.name);
    std::lock_guard lock(store_->mutex);
    store_->nodes.erase(self_.id);
}

} // namespace network
