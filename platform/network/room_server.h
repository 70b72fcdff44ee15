#pragma once
// The room server: lobbies per region, rooms of players, networked objects, remote calls and
// state streams, over ENet. It trusts no client: every message is checked on arrival, and the
// server alone decides who controls an object. poll() runs the first relay worker on whatever
// thread calls it (carcity-server's main thread, or a ServerThread inside carcity); any further
// workers run on threads of their own, each owning its rooms outright.
#include "carcity/version.h"
#include "platform/network/secure_channel.h"
#include "platform/network/vocabulary.h"
#include "platform/network/wire.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace network {

struct ServerOptions {
    std::string bindAddress = "127.0.0.1";
    uint16_t port = 7777;        // 0: any free port (port() tells which)
    int maxRooms = 1000;
    int maxPlayers = 4000;       // connections on the whole server
    std::string appId = "carcity";
    std::string gameVersion = carcity::kGameVersion;
    // Defaults of a room created without options.
    int defaultMaxPlayers = 6;
    int defaultPlayerTtlMs = 0;
    // Remote calls a room keeps for latecomers, by count and by bytes; the oldest goes when a
    // new one would pass either.
    size_t maxBufferedCalls = 1000;
    size_t maxBufferedBytes = 256 * 1024;
    // What one address (every connection from one IP) may hold: connections, rooms it made that
    // are still open, and seats reserved on other nodes of the cluster.
    int maxConnectionsPerAddress = 32;
    int maxRoomsPerAddress = 16;
    int maxReservationsPerAddress = 4;
    // A connection that has not said Hello by then is closed (a connect that never completes
    // goes after 2 s).
    int handshakeDeadlineMs = 5000;
    // A peer may send this many messages a second (with a burst of twice as many); more are dropped.
    double messagesPerSecond = 400;
    // A peer that sends more bad messages than this within one second is disconnected.
    int maxBadPerSecond = 20;
    // A connection that stops answering counts as lost after this long.
    int peerTimeoutMs = 5000;
    // Room-list changes go to lobby members at most this often.
    int roomListIntervalMs = 100;
    int logLevel = 1; // 0 quiet, 1 notices, 2 every connection and room
    // The server's long-term key pair; none: a fresh one for this run (publicKey() tells it).
    std::optional<KeyPair> keys;
    // redis://HOST:PORT: a node of the cluster that shares this Redis; empty: a server alone.
    std::string redisUrl;
    // The address other nodes send players to (default: bindAddress).
    std::string advertiseHost;
    // Relay workers, each with its own thread, ENet host and socket (the first on `port`, the
    // others on the ports after it, or on any free port when `port` is 0); the rooms are spread
    // over them and the lobby hands each join to the worker that holds the room.
    int threads = 1;
    // A worker busier than this share of a core, or with datagrams piling up or dropped in the
    // kernel, takes no new rooms or players for a while ("server busy"), so its seated players
    // keep their updates.
    double busyLoad = 0.85;
    // A worker with this many seated players takes no new ones ("server busy"); 0: no such cap.
    // The number an operator measured a worker to carry within its latency budget.
    int busyPlayers = 0;
    // Off for a server that shares its thread's time with other work (the one a game hosts
    // itself): that time is not the server's load, and its few players are never turned away.
    bool refuseWhenBusy = true;
    // Replies wait at most this long before the socket sees them, so what goes to one peer
    // within it leaves in one datagram.
    int flushMicros = 1000;
    // The remote calls and templates clients may use; none: anything well-formed.
    std::shared_ptr<const Vocabulary> vocabulary;
};

// Running totals and the handling-time distribution since the last takeStats().
struct ServerStats {
    int players = 0, rooms = 0;
    uint64_t messagesIn = 0, messagesOut = 0, bytesIn = 0, bytesOut = 0;
    uint64_t badMessages = 0, rateLimited = 0, disconnectedForAbuse = 0;
    // Packets that failed to open, replays, and plain packets where sealed ones belong.
    uint64_t droppedPackets = 0;
    // Datagrams the kernel dropped before the server read them (its receive queue was full).
    uint64_t kernelDrops = 0;
    // Connections that ended without a goodbye (silent past the timeout); new rooms and joins
    // refused because the worker was busy.
    uint64_t timedOut = 0, refusedBusy = 0;
    uint64_t datagramsIn = 0, datagramsOut = 0;
    int workers = 1, busyWorkers = 0;
    double seconds = 0;               // of the interval
    // The datagram's arrival in the kernel to its replies handed to the socket.
    double p50Micros = 0, p99Micros = 0;
    // The longest a worker was away from its socket (one turn of its loop).
    double maxLagMicros = 0;
};

// Everything since the server started, for a scraper that computes its own rates.
struct ServerTotals {
    int players = 0, rooms = 0;             // this node
    int clusterPlayers = 0, clusterRooms = 0; // every node of the cluster (this one alone without one)
    uint64_t messagesIn = 0, messagesOut = 0, bytesIn = 0, bytesOut = 0;
    uint64_t badMessages = 0, rateLimited = 0, droppedPackets = 0;
    uint64_t kernelDrops = 0, timedOut = 0, refusedBusy = 0, datagramsIn = 0, datagramsOut = 0;
    int workers = 1, busyWorkers = 0;
    double lagMicros = 0; // the longest turn of any worker's loop over the last second
    // Datagram arrival to its replies handed to the socket: samples of at most each bound.
    static constexpr double kBoundsMicros[] = {50, 100, 250, 500, 1000, 2500, 5000, 10000, 25000, 50000, 100000};
    uint64_t handledAtMost[std::size(kBoundsMicros)] = {};
    uint64_t handled = 0;
    double handlingSeconds = 0;
};

class RoomServer {
public:
    explicit RoomServer(ServerOptions options);
    ~RoomServer();
    RoomServer(const RoomServer&) = delete;
    RoomServer& operator=(const RoomServer&) = delete;

    // Binds the socket; throws std::runtime_error naming the address when it cannot.
    void start();
    uint16_t port() const;
    // Handles traffic for up to timeoutMs (returns sooner once idle work is done).
    void poll(int timeoutMs);
    // Says goodbye to every peer; the server then holds no connections.
    void stop();

    ServerStats takeStats();
    ServerTotals totals() const;
    int playersOnline() const;
    int roomsOnline() const;
    uint64_t badMessagesTotal() const;
    uint64_t droppedPacketsTotal() const;
    const ServerOptions& options() const;
    const Key& publicKey() const;

    struct State; // one worker's rooms and sessions (room_server_state.h)
    struct Process; // what the workers share

private:
    std::shared_ptr<Process> process_;
    std::vector<std::unique_ptr<State>> workers_; // the first runs in poll(), the others on threads
    std::vector<std::thread> threads_;
    std::atomic<bool> stopping_{false};
};

// A RoomServer on a thread of its own: what carcity starts inside itself, and what tests use.
class ServerThread {
public:
    // Starts the server (throws when it cannot bind) and its thread.
    explicit ServerThread(ServerOptions options);
    ~ServerThread();
    uint16_t port() const { return port_; }
    const Key& publicKey() const { return server_.publicKey(); }
    // Takes the figures from the server's thread.
    ServerStats stats();
    uint64_t badMessagesTotal() const { return bad_.load(); }
    uint64_t droppedPacketsTotal() const { return dropped_.load(); }

private:
    RoomServer server_;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false}, wantStats_{false};
    std::atomic<uint64_t> bad_{0}, dropped_{0};
    ServerStats lastStats_;
    std::atomic<bool> statsReady_{false};
    std::thread thread_;
};

} // namespace network
