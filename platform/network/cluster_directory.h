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
    bool busy = false; // behind with its traffic: it takes no new rooms or players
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

// The settings of a room not made yet, kept with the seat reserved for its creator on the node
// chosen to hold it.
struct NewRoom {
    int maxPlayers = 6, ttlMs = 0;
    bool open = true, visible = true;
    bool operator==(const NewRoom&) const = default;
};

struct Seat {
    std::string region, name;
    std::optional<NewRoom> create; // set: the room is made when its creator takes the seat
    bool operator==(const Seat&) const = default;
};

// What the nodes share: in Redis for nodes anywhere (ClusterDirectory), or in memory for the
// relay workers of one process (SharedDirectory).
class RoomDirectory {
public:
    virtual ~RoomDirectory() = default;
    RoomDirectory(const RoomDirectory&) = delete;
    RoomDirectory& operator=(const RoomDirectory&) = delete;

    static constexpr int kNodeTtlSeconds = 3;
    static constexpr int kReservationSeconds = 15;
    const NodeInfo& self() const { return self_; }

    // The name is this node's now; false when another node (or this one) holds it.
    virtual bool claimRoom(const std::string& region, const std::string& name) = 0;
    virtual void releaseRoom(const std::string& region, const std::string& name) = 0;
    // The node that holds the name, if any.
    virtual std::optional<std::string> ownerOf(const std::string& region, const std::string& name) = 0;

    enum class Reservation { Reserved, Full, Gone };
    // Holds a seat in another node's room for kReservationSeconds under `token`.
    virtual Reservation reserve(const std::string& region, const std::string& name, int players, int maxPlayers,
                                const std::string& token) = 0;
    // Claims the name for `node` and holds its creator's seat there under `token`; false when
    // the name is taken.
    virtual bool reserveNew(const std::string& region, const std::string& name, const std::string& node, const NewRoom& room,
                            const std::string& token) = 0;
    // Takes a reservation made for one of this node's rooms, once.
    virtual std::optional<Seat> takeReservation(const std::string& token) = 0;
    // Seats reserved in one of this node's rooms and not yet taken.
    virtual int pendingReservations(const std::string& region, const std::string& name) = 0;

    // The heartbeat: this node's figures and rooms, with every key of it kept alive.
    virtual void publish(int players, const std::vector<LocalRoom>& rooms, bool busy = false) = 0;
    virtual ClusterView read() = 0;
    // Takes this node out of the directory at once (a clean shutdown).
    virtual void leave(const std::vector<LocalRoom>& rooms) = 0;

protected:
    explicit RoomDirectory(NodeInfo self) : self_(std::move(self)) {}
    NodeInfo self_;
};

class ClusterDirectory : public RoomDirectory {
public:
    // Connects (throws DirectoryError naming the address when Redis does not answer); every
    // call waits for Redis at most timeoutMs.
    ClusterDirectory(const RedisUrl& url, NodeInfo self, int timeoutMs = 1000);
    ~ClusterDirectory() override;

    bool claimRoom(const std::string& region, const std::string& name) override;
    void releaseRoom(const std::string& region, const std::string& name) override;
    std::optional<std::string> ownerOf(const std::string& region, const std::string& name) override;
    Reservation reserve(const std::string& region, const std::string& name, int players, int maxPlayers, const std::string& token) override;
    bool reserveNew(const std::string& region, const std::string& name, const std::string& node, const NewRoom& room,
                    const std::string& token) override;
    std::optional<Seat> takeReservation(const std::string& token) override;
    int pendingReservations(const std::string& region, const std::string& name) override;
    void publish(int players, const std::vector<LocalRoom>& rooms, bool busy = false) override;
    ClusterView read() override;
    void leave(const std::vector<LocalRoom>& rooms) override;

private:
    struct Reply;
    Reply command(const std::vector<std::string>& args);
    std::vector<Reply> pipeline(const std::vector<std::vector<std::string>>& commands);
    void connect();

    std::vector<Reply> send(const std::vector<std::vector<std::string>>& commands);
    RedisUrl url_;
    int timeoutMs_ = 1000;
    int failedErrno_ = 0; // of the last call that failed
    redisContext* context_ = nullptr;
};

} // namespace network
