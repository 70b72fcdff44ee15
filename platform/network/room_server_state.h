#pragma once
// Inside the room server: sessions (one per connection), regions with their rooms, players,
// networked objects and buffered calls. Only room_server.cpp and room_ops.cpp see this.
#include "platform/network/cluster_directory.h"
#include "platform/network/latency_histogram.h"
#include "platform/network/room_server.h"
#include "platform/network/view_ids.h"

#include <enet/enet.h>

#include <deque>
#include <map>
#include <memory>
#include <random>
#include <unordered_map>
#include <vector>

namespace network {

using Clock = std::chrono::steady_clock;
using TimePoint = Clock::time_point;

struct Room;

struct Session {
    uint32_t id = 0;
    ENetPeer* peer = nullptr;
    // Set by the client's first packet; nothing is read or sent before it.
    std::optional<PacketCipher> cipher;
    bool overCapacity = false; // told so once its messages can be sealed
    bool greeted = false;
    std::string nickname, userId, region;
    bool inLobby = false;
    Room* room = nullptr;
    int32_t number = 0;
    // Rate limit: a bucket of messages refilled at messagesPerSecond.
    double budget = 0;
    TimePoint refilled{};
    // Bad messages within the current one-second window.
    int bad = 0;
    TimePoint badWindow{};
};

struct Player {
    int32_t number = 0;
    std::string nickname;
    Props props;
    Session* session = nullptr; // null while inactive
    Bytes token;
    TimePoint inactiveUntil{};
};

using NetObject = ObjectInfo;

// 16 random bytes: seat tokens and reservations.
Bytes randomToken();

struct BufferedCall {
    int32_t viewId = 0;
    std::string method;
    int32_t sender = 0;
    NetArray args;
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
    std::deque<BufferedCall> buffered;
    int activeCount() const;
};

struct Region {
    std::map<std::string, std::unique_ptr<Room>> rooms;
    std::vector<std::string> changed; // room names to announce to the lobby (removed ones too)
};

struct RoomServer::State {
    // Both in room_cluster.cpp, where the directory's thread is known.
    State();
    ~State();
    ServerOptions options;
    KeyPair keys;
    ENetHost* host = nullptr;
    uint32_t nextSessionId = 1;
    std::unordered_map<uint32_t, std::unique_ptr<Session>> sessions;
    std::map<std::string, Region> regions;
    std::mt19937_64 random{std::random_device{}()};
    TimePoint lastListSend{}, lastStatsSend{}, lastExpiry{};

    // Figures of the current interval.
    ServerStats stats;
    TimePoint statsSince = Clock::now();
    uint64_t badTotal = 0, droppedTotal = 0;
    LatencyHistogram handling, handlingSinceStart;
    ServerStats before; // the figures of intervals already taken
    Bytes plain; // the packet being handled, opened
    std::vector<TimePoint> batchArrivals; // receive times of the messages handled this batch

    // ---- transport (room_server.cpp)
    // Seals a message for one session and hands it to ENet.
    void deliver(Session& s, const Bytes& plain, uint8_t channel);
    // Opens a packet from a session; false (counted, and the session may be closed) when it fails.
    bool openPacket(Session& s, const ENetPacket& packet, uint8_t channel, Bytes& plain);
    void countDropped(Session& s, const std::string& why);
    // A reply too long to send is logged and dropped: no client input may end the server.
    void send(Session& s, MsgType type, NetArray fields, uint8_t channel = kRoomChannel);
    // One packet to every active player of the room except `except` (a player number, 0: none).
    // False (logged) when the message is too long to send.
    bool broadcast(Room& room, MsgType type, NetArray fields, int32_t except = 0, uint8_t channel = kRoomChannel);
    void fail(Session& s, MsgType op, ReturnCode code, const std::string& message);
    void refuse(Session& s, ReturnCode code, const std::string& message);
    void countBad(Session& s, const std::string& why);
    void dropSession(Session& s, bool goodbye);
    void log(int level, const std::string& line) const;
    // Expiry of inactive seats, room lists, the cluster and statistics; a fault is logged.
    void periodicWork(TimePoint now);
    // Hands every queued reply to the socket and records how long its message waited.
    void flushAndTime();

    // ---- the cluster (room_cluster.cpp); none without --redis
    std::unique_ptr<ClusterDirectory> cluster;
    ClusterView clusterView;                                                  // as last read
    std::map<std::string, std::map<std::string, DirectoryRoom>> remoteRooms;  // other nodes': region -> name
    // Heartbeats and directory reads run on a thread of their own, so a slow Redis never holds
    // back the relaying; room operations (create, reserve, take) ask Redis from here.
    struct DirectorySync;
    std::unique_ptr<DirectorySync> directorySync;
    TimePoint lastHandedRooms{};
    bool directoryDirty = false, directoryDown = false;
    void joinCluster(uint16_t boundPort);
    void leaveCluster();
    void clusterTick(TimePoint now);
    void applyDirectory(ClusterView view);
    int greetedCount() const;
    void directoryFailed(const DirectoryError& e);
    std::vector<LocalRoom> localRooms() const;
    // Players and rooms online: this node's, and every other live node's.
    std::pair<int, int> onlineTotals() const;
    const DirectoryRoom* remoteRoom(const std::string& region, const std::string& name) const;
    int reservedSeats(const Room& room);
    // Reserves a seat in another node's room and tells the client where to take it.
    void handOver(Session& s, MsgType op, const std::string& name, const DirectoryRoom& room);
    void joinReserved(Session& s, const Message& m);

    // ---- operations (room_ops.cpp)
    void handle(Session& s, const Message& m);
    // handle(), with any exception it throws logged and counted.
    void handleGuarded(Session& s, const Message& m);
    void hello(Session& s, const Message& m);
    void joinLobby(Session& s);
    void createRoom(Session& s, const Message& m);
    void joinRoom(Session& s, Room& room);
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
