#pragma once
// Inside the room server: sessions (one per connection), regions with their rooms, players,
// networked objects and buffered calls. Only room_server.cpp and room_ops.cpp see this.
#include "platform/network/cluster_directory.h"
#include "platform/network/inline_text.h"
#include "platform/network/shared_directory.h"
#include "platform/network/latency_histogram.h"
#include "platform/network/room_server.h"
#include "platform/network/view_ids.h"

#include <enet/enet.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <unordered_map>
#include <vector>

namespace network {

using Clock = std::chrono::steady_clock;
using TimePoint = Clock::time_point;

struct Room;

constexpr int kMaxRoomPlayers = 64; // the most a room may be made for

// A server keeps one for every connection and a Player for every seat: the small fields are
// grouped so that neither carries padding.
struct Session {
    uint32_t id = 0;
    uint32_t address = 0; // the peer's IPv4 address, as ENet holds it
    ENetPeer* peer = nullptr;
    // Set by the client's first packet; nothing is read or sent before it.
    std::optional<PacketCipher> cipher;
    int32_t number = 0;
    // Bad messages within the current one-second window.
    int bad = 0;
    bool opened = false; // a packet has opened with the session's keys
    bool overCapacity = false; // told so once its messages can be sealed
    bool greeted = false;
    bool inLobby = false;
    std::string nickname, userId, region;
    Room* room = nullptr;
    // Rate limit: a bucket of messages refilled at messagesPerSecond.
    double budget = 0;
    TimePoint refilled{};
    TimePoint badWindow{};
    // A room operation waits on the directory: what the connection sends meanwhile waits too,
    // so its messages are still handled in the order sent.
    bool asking = false;
    std::vector<Message> held;
};

inline constexpr size_t kTokenBytes = 16;
using Token = std::array<uint8_t, kTokenBytes>;

struct Player {
    std::string nickname;
    Props props;
    Session* session = nullptr; // null while inactive
    TimePoint inactiveUntil{};
    Token token{}; // held in place: a seat has no allocation of its own for it
    int32_t number = 0;
};

// A networked object as its room keeps it: the client's ObjectInfo with the template path held
// in place, as every room holds a few objects for as long as it lives.
struct NetObject {
    explicit NetObject(const ObjectInfo& o)
        : viewId(o.viewId), path(o.path), creator(o.creator), controller(o.controller),
          roomObject(o.roomObject), position(o.position), rotation(o.rotation) {}
    int32_t viewId = 0;
    InlineText path;
    int32_t creator = 0, controller = 0;
    bool roomObject = false;
    glm::vec3 position{0};
    glm::quat rotation{1, 0, 0, 0};
};

// kTokenBytes random bytes: seat tokens and reservations.
Bytes randomToken();

// A remote call kept for latecomers, as it went out.
struct BufferedCall {
    int32_t viewId = 0;
    Bytes message;
};

struct Room {
    std::string name, region;
    int maxPlayers = 6, ttlMs = 0;
    bool open = true, visible = true;
    std::string scene;
    int32_t master = 0, nextNumber = 1;
    std::map<int32_t, Player> players;
    std::map<int32_t, NetObject> objects;
    std::map<int32_t, int32_t> sceneViewControllers; // views of scene objects that changed hands
    // A vector, not a deque: most rooms buffer nothing, and an empty deque already holds 600 bytes.
    std::vector<BufferedCall> buffered;
    size_t bufferedBytes = 0;
    uint32_t creatorAddress = 0;
    int activeCount() const;
};

struct Region {
    std::map<std::string, std::unique_ptr<Room>> rooms;
    std::vector<std::string> changed; // room names to announce to the lobby (removed ones too)
};

// What the workers of one process share; each worker's rooms and sessions are its own.
struct RoomServer::Process {
    std::atomic<int> connections{0}; // the --max-players cap is the whole process's
    // What each address holds over every worker (room_limits.cpp): connections, rooms it made
    // that are still open, seats reserved on other nodes and not taken yet.
    std::mutex limits;
    std::unordered_map<uint32_t, int> connectionsOf, roomsOf;
    struct HeldSeat {
        std::chrono::steady_clock::time_point until;
        uint32_t address = 0;
        std::string token;
    };
    std::deque<HeldSeat> reservationsMade;
    // Each worker's load as it last said: rooms held, rooms handed to it and not made yet, busy.
    struct Load {
        std::atomic<int> rooms{0}, promised{0};
        std::atomic<bool> busy{false};
        // New seats it takes before its next look at its own load (set at each look): a storm
        // fills a worker no faster than its load can be seen to grow, so it turns busy before it
        // holds more than it carries. Handing a player to it, or seating him, takes one.
        std::atomic<int> quota{INT_MAX}, admitted{0};
        bool paced() const { return admitted.load() >= quota.load(); }
        bool admit() { return admitted.fetch_add(1) < quota.load(); }
    };
    std::vector<std::unique_ptr<Load>> load;          // by worker
    std::vector<std::string> workerIds;               // their node ids, set before any of them runs
    std::shared_ptr<SharedDirectory::Store> directory; // the workers' own, when not on Redis
    int workerOf(const std::string& node) const {
        auto it = std::find(workerIds.begin(), workerIds.end(), node);
        return it == workerIds.end() ? -1 : int(it - workerIds.begin());
    }
    int rooms() const {
        int n = 0;
        for (const auto& l : load) n += l->rooms.load() + l->promised.load();
        return n;
    }
};

// One worker's figures, handed over under a lock for takeStats() and totals() on other threads.
struct WorkerFigures {
    ServerStats interval, total;
    LatencyHistogram handling, handlingSinceStart;
    int players = 0, rooms = 0;
    bool busy = false;
    double lagMicros = 0; // the longest turn over the last second
};

struct RoomServer::State {
    // Both in room_cluster.cpp, where the directory's thread is known.
    State();
    ~State();
    ServerOptions options;
    KeyPair keys;
    // The worker's own port: its seated players, and where the lobby hands players to it.
    ENetHost* host = nullptr;
    // With several workers, each also greets on the process's public port (the kernel spreads
    // new connections over their sockets), so no one ENet host's 4,095 slots bound the players
    // that can wait in the lobby; a player greeted here is handed to the worker of his room.
    ENetHost* door = nullptr;
    bool atDoor(const Session& s) const { return door && s.peer && s.peer->host == door; }
    Process* process = nullptr;
    int worker = 0;
    uint32_t nextSessionId = 1;
    // Held in the map's own nodes (which never move), not in a block of their own each.
    std::unordered_map<uint32_t, Session> sessions;
    std::map<std::string, Region> regions;
    std::mt19937_64 random{std::random_device{}()};
    // Limits per connection and per address (room_limits.cpp).
    std::deque<std::pair<TimePoint, uint32_t>> awaitingHello; // deadline, session id
    std::vector<TimePoint> halfOpenSince; // by peer slot (the door's after the own host's); zero: not half-open
    TimePoint lastHalfOpenSweep{};
    // False (and the connection is closed) when its address holds too many already.
    bool admit(Session& s);
    void released(const Session& s);
    // Closes connections that never said Hello and connects that never completed.
    void sweepUnfinished(TimePoint now);
    bool mayCreateRoom(const Session& s) const;
    bool mayReserve(const Session& s, TimePoint now);
    void reservationMade(const Session& s, const std::string& token);
    // A seat taken on a worker of this process is no longer held by the address that reserved it.
    void reservationTaken(const std::string& token);
    void roomMadeBy(Room& room, uint32_t address);
    void roomGone(const Room& room);
    // A player number for a newcomer: 0 when every number is held.
    int32_t nextPlayerNumber(Room& room);
    // Keeps a relayed call for latecomers, within the room's bounds.
    void buffer(Room& room, int32_t viewId, Bytes message);
    void unbuffer(Room& room, int32_t viewId);
    TimePoint lastListSend{}, lastStatsSend{}, lastExpiry{};

    // Figures counted since the last publishFigures(); the published ones under the lock.
    ServerStats stats;
    std::mutex figuresMutex;
    WorkerFigures figures;
    TimePoint statsSince = Clock::now();
    Bytes plain; // the packet being handled, opened
    // Arrival times of the messages whose replies wait for the socket, by the host they came on.
    std::vector<TimePoint> batchArrivals, doorArrivals;

    // ---- the loop and its load (room_server.cpp)
    // The kernel's arrival time of the oldest datagram read and not yet handled.
    TimePoint readArrival{};
    bool readPending = false;
    TimePoint lastService{}, lastLoadCheck{}, lagSince{};
    double lagMicros = 0, lagWindowMicros = 0, turnMaxMicros = 0, cpuAtCheck = 0, loadAverage = 0;
    uint32_t kernelDropsSeen = 0, doorDropsSeen = 0;
    uint32_t datagramsInSeen = 0, datagramsOutSeen = 0;
    bool busy = false;
    TimePoint busyUntil{};
    int seated = 0; // players in a room on this worker, with a connection
    int greeted = 0; // connections that said Hello: read every turn, so counted, not summed
    size_t sessionsPeak = 0; // the most connections since memory was last given back
    bool full() const { return options.busyPlayers > 0 && seated >= options.busyPlayers; }
    // Busy from now on (the load, or the seats), told to the siblings at once.
    void setBusy(bool nowBusy);
    void pollFor(int timeoutMs);
    // Services one host (waiting at most waitMs) and handles up to a batch of its events; true
    // when more wait. `woke`: when the service call returned.
    bool drain(ENetHost* h, uint32_t waitMs, int batch);
    TimePoint woke{};
    // The door is serviced when it has something to read or to send, and every few ms for ENet's
    // own timers: servicing walks every one of its slots, most of them empty.
    bool doorBusy = false;
    TimePoint doorServiced{};
    bool drainDoor();
    uint16_t boundPort() const;
    void shutdown();
    // Replies handed to ENet so far went out at `sent`: their messages' relay times are known.
    void recordSent(std::vector<TimePoint>& arrivals, TimePoint sent);
    void handleEvent(ENetEvent& event);
    void checkLoad(TimePoint now);
    void publishFigures();

    // ---- transport (room_server.cpp)
    // Seals a message for one session and hands it to ENet.
    void deliver(Session& s, const Bytes& plain, uint8_t channel);
    // Opens a packet from a session; false (counted, and the session may be closed) when it fails.
    bool openPacket(Session& s, const ENetPacket& packet, uint8_t channel, Bytes& plain);
    void countDropped(Session& s, const std::string& why);
    // A reply too long to send is logged and dropped: no client input may end the server.
    void send(Session& s, MsgType type, NetArray fields, uint8_t channel = kRoomChannel);
    // One packet to every active player of the room except `except` (a player number, 0: none).
    // The encoded message to every active player of the room except `except`.
    void relay(Room& room, const Bytes& bytes, int32_t except, uint8_t channel);
    // False (logged) when the message is too long to send.
    bool broadcast(Room& room, MsgType type, NetArray fields, int32_t except = 0, uint8_t channel = kRoomChannel);
    void fail(Session& s, MsgType op, ReturnCode code, const std::string& message);
    void refuse(Session& s, ReturnCode code, const std::string& message);
    void countBad(Session& s, const std::string& why);
    void dropSession(Session& s, bool goodbye);
    void log(int level, const std::string& line) const;
    // Expiry of inactive seats, room lists, the cluster and statistics; a fault is logged.
    void periodicWork(TimePoint now);

    // ---- the cluster (room_cluster.cpp); none for a lone worker without --redis
    std::unique_ptr<RoomDirectory> cluster;
    std::map<std::string, NodeInfo> clusterNodes;                             // live nodes, as last read
    // Other nodes' rooms (region -> name), as last read; this node's own are in `regions` alone.
    std::map<std::string, std::map<std::string, DirectoryRoom>> remoteRooms;
    // Heartbeats and directory reads run on a thread of their own, so a slow Redis never holds
    // back the relaying; room operations (create, reserve, take) ask Redis from here.
    struct DirectorySync;
    std::unique_ptr<DirectorySync> directorySync;
    TimePoint lastHandedRooms{}, lastRead{};
    bool directoryDirty = false, directoryDown = false, roomMade = false;
    // While the directory is down, room operations fail at once and ask Redis again only after
    // this: a stopped Redis costs the relaying one short wait a second, not one per request.
    TimePoint directoryRetryAt{};
    bool directoryUsable() const { return !directoryDown || Clock::now() >= directoryRetryAt; }
    // Hands a removed room's name back to the directory, from the directory's own thread.
    void releaseName(const std::string& region, const std::string& name);
    // Other workers of this process, when the cluster is on Redis: told of a room the moment it
    // is made, so a join by name that misses asks them before Redis knows.
    std::unique_ptr<SharedDirectory> siblings;
    SharedDirectory* workerDirectory = nullptr; // the siblings', on Redis or not
    std::optional<DirectoryRoom> siblingFound;
    bool siblingsDirty = false;
    TimePoint lastToldSiblings{};
    // New rooms sent to other nodes since their figures were last read.
    std::map<std::string, int> sentSinceRead;
    const DirectoryRoom* siblingRoom(const std::string& region, const std::string& name);
    // A room operation's question to the directory: `work` runs off the relaying thread (at once
    // when the directory is in memory), `done` here afterwards, with the session or null when it
    // went away; `failed`: the directory did not answer.
    using DirectoryWork = std::function<void(RoomDirectory&)>;
    using DirectoryDone = std::function<void(Session*, bool failed)>;
    void askDirectory(Session& s, DirectoryWork work, DirectoryDone done);
    void finishAsked(uint32_t session, const DirectoryDone& done, bool failed);
    void joinCluster(uint16_t boundPort);
    void leaveCluster();
    void clusterTick(TimePoint now);
    void applyDirectory(ClusterView view);
    int greetedCount() const { return greeted; }
    void directoryFailed(const DirectoryError& e);
    std::vector<LocalRoom> localRooms() const;
    // Players and rooms online: this node's, and every other live node's.
    std::pair<int, int> onlineTotals() const;
    const DirectoryRoom* remoteRoom(const std::string& region, const std::string& name) const;
    // Reserves a seat in another node's room and tells the client where to take it.
    void handOver(Session& s, MsgType op, const std::string& name, const DirectoryRoom& room);
    void joinReserved(Session& s, const Message& m);
    // A join by a name the last read did not list: Redis is asked which node holds it.
    void joinByOwner(Session& s, const std::string& name);
    // The node to make a new room on: this worker unless a sibling holds fewer rooms; when
    // every worker of the process is busy, another node of the cluster that is not. Empty: none.
    std::optional<std::string> nodeForNewRoom();
    // Claims the name for that node, holds the creator's seat there, and sends the client on.
    void handOverNew(Session& s, const std::string& node, const std::string& name, const NewRoom& settings);
    void redirect(Session& s, const std::string& name, const NodeInfo& node, const Bytes& token);
    bool nodeBusy(const std::string& node) const;

    // ---- operations (room_ops.cpp)
    void handle(Session& s, const Message& m);
    // handle(), with any exception it throws logged and counted.
    void handleGuarded(Session& s, const Message& m);
    void hello(Session& s, const Message& m);
    void joinLobby(Session& s);
    void createRoom(Session& s, const Message& m);
    Room& makeRoom(const std::string& region, const std::string& name, const NewRoom& settings);
    // `creating`: the room was just made for this player, so a busy worker still seats him;
    // `handedOver`: his seat was counted against the worker's pace when it was reserved;
    // `reserved`: the seats other lobbies hold in the room, when already known.
    void joinRoom(Session& s, Room& room, bool creating = false, bool handedOver = false, std::optional<int> reserved = {});
    // The seat itself, once the seats reserved in the room are known.
    void seatPlayer(Session& s, Room& room, bool creating, bool handedOver, int reserved);
    // True (and the player told why) when the room takes no one now; `busyNow`: the worker takes no one new.
    bool refuseSeat(Session& s, const Room& room, bool busyNow, int reserved);
    void rejoin(Session& s, const Message& m);
    // The room as it stands, to a player who just took his seat: players, objects, buffered calls.
    void sendRoomState(Session& s, Room& room, const Player& p);
    void leaveRoom(Session& s, bool inactive);
    void removePlayer(Room& room, int32_t number);
    void switchMasterIfNeeded(Room& room);
    void roomChanged(Room& room);
    void removeRoomIfEmpty(Room& room);
    void expireInactive(TimePoint now);
    void sendRoomLists();
    void sendStats();
    NetArray roomListEntry(const Room& room, bool removed) const;
    NetArray playerWire(const Player& p) const;
    NetArray objectWire(const NetObject& o) const;
    int32_t controllerOf(Room& room, int32_t viewId) const;
    Room* findRoom(const std::string& region, const std::string& name);
    int roomCount() const;
};

} // namespace network
