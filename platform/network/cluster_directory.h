#pragma once
// The directory a cluster of room servers shares in Redis: each node, its address and key, its
// rooms and its figures, under keys that expire unless the node keeps beating, so a node that
// dies drops out within a few seconds. Room names are claimed atomically (one name, one node),
// and a seat on another node's room is reserved under a random token for a short while.
#include "platform/network/secure_channel.h"

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

struct redisContext;

namespace network {

// redis://[:PASSWORD@]HOST[:PORT][/DB]; throws std::invalid_argument naming what is wrong.
struct RedisUrl {
    std::string host = "127.0.0.1";
    uint16_t port = 6379;
    std::string password;
    int db = 0;
    std::string where() const { return host + ":" + std::to_string(port); } // never the password
};
RedisUrl parseRedisUrl(const std::string& text);

// Redis did not answer, or answered with an error.
struct DirectoryError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct NodeInfo {
    std::string id, host;
    uint16_t port = 0;
    Key publicKey{};
    int players = 0, rooms = 0;
};

struct DirectoryRoom {
    std::string node;
    int players = 0, maxPlayers = 0;
    bool open = true, visible = true;
};

// Everything the other nodes published, as of one read.
struct ClusterView {
    std::map<std::string, NodeInfo> nodes; // live nodes, this one included
    std::map<std::string, std::map<std::string, DirectoryRoom>> rooms; // region -> name -> room
    int players = 0, roomCount = 0;        // over every live node
};

struct LocalRoom {
    std::string region, name;
    int players = 0, maxPlayers = 0;
    bool open = true, visible = true;
};

class ClusterDirectory {
public:
    // Connects (throws DirectoryError naming the address when Redis does not answer); every
    // call waits for Redis at most timeoutMs.
    ClusterDirectory(const RedisUrl& url, NodeInfo self, int timeoutMs = 1000);
    ~ClusterDirectory();
    ClusterDirectory(const ClusterDirectory&) = delete;
    ClusterDirectory& operator=(const ClusterDirectory&) = delete;

    static constexpr int kNodeTtlSeconds = 3;
    static constexpr int kReservationSeconds = 15;
    const NodeInfo& self() const { return self_; }

    // The name is this node's now; false when another node (or this one) holds it.
    bool claimRoom(const std::string& region, const std::string& name);
    void releaseRoom(const std::string& region, const std::string& name);
    // The node that holds the name, if any.
    std::optional<std::string> ownerOf(const std::string& region, const std::string& name);

    enum class Reservation { Reserved, Full, Gone };
    // Holds a seat in another node's room for kReservationSeconds under `token`.
    Reservation reserve(const std::string& region, const std::string& name, int players, int maxPlayers, const std::string& token);
    // Takes a reservation made for one of this node's rooms: its region and room name, once.
    std::optional<std::pair<std::string, std::string>> takeReservation(const std::string& token);
    // Seats reserved in one of this node's rooms and not yet taken.
    int pendingReservations(const std::string& region, const std::string& name);

    // The heartbeat: this node's figures and rooms, with every key of it kept alive.
    void publish(int players, const std::vector<LocalRoom>& rooms);
    ClusterView read();
    // Takes this node out of the directory at once (a clean shutdown).
    void leave(const std::vector<LocalRoom>& rooms);

private:
    struct Reply;
    Reply command(const std::vector<std::string>& args);
    std::vector<Reply> pipeline(const std::vector<std::vector<std::string>>& commands);
    void connect();

    std::vector<Reply> send(const std::vector<std::vector<std::string>>& commands);
    RedisUrl url_;
    NodeInfo self_;
    int timeoutMs_ = 1000;
    int failedErrno_ = 0; // of the last call that failed
    redisContext* context_ = nullptr;
};

} // namespace network
