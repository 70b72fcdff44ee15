#pragma once
// The directory of one process's relay workers: what the Redis directory keeps for nodes of a
// cluster, kept in memory under one lock, so the lobby hands a join to the worker that holds
// the room just as a node hands it to another node.
#include "platform/network/cluster_directory.h"

#include <chrono>
#include <memory>
#include <mutex>

namespace network {

class SharedDirectory : public RoomDirectory {
public:
    struct Store; // shared by every worker of the process
    static std::shared_ptr<Store> makeStore();
    SharedDirectory(std::shared_ptr<Store> store, NodeInfo self);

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
    // One room as its worker last published it, without reading the whole directory.
    std::optional<DirectoryRoom> find(const std::string& region, const std::string& name);

private:
    std::shared_ptr<Store> store_;
};

} // namespace network
