// One server process with several relay workers: rooms spread over the workers' ports, joins
// handed to the worker that holds the room, and new work refused while a worker is busy.
#include "net_test_support.h"
#include "platform/network/view_ids.h"

#include <gtest/gtest.h>

#include <set>

using namespace network;
using nettest::Network;
using nettest::Peer;

namespace {
ServerOptions workers(int n, double busyLoad = 0.85) {
    ServerOptions o;
    o.threads = n;
    o.busyLoad = busyLoad;
    return o;
}
} // namespace

TEST(Workers, RoomsSpreadOverWorkersAndJoinsReachTheWorkerThatHoldsTheRoom) {
    Network net(workers(3));
    std::vector<Peer*> hosts;
    std::set<uint16_t> ports;
    for (const char* room : {"R1", "R2", "R3"}) {
        Peer& p = net.connected(std::string("Host") + room);
        p.client.createRoom(room, {6, 5000, true, true});
        ASSERT_TRUE(net.until([&] { return p.client.inRoom(); })) << room << ": " << p.rec.lastFailMessage;
        EXPECT_FALSE(p.rec.saw("disconnected")) << "a hand-over to another worker is one join";
        ports.insert(p.client.settings().port);
        hosts.push_back(&p);
    }
    EXPECT_EQ(ports.size(), 3u) << "three rooms, three workers";

    // The lobby, on the first worker, lists every worker's rooms.
    Peer& watcher = net.connected("Watcher");
    watcher.client.joinLobby();
    ASSERT_TRUE(net.until([&] { return watcher.client.rooms().size() == 3; }));
    EXPECT_EQ(watcher.client.rooms().at("R2").players, 1);

    // Joins by name and at random land on the room's worker, and its players hear each other.
    Peer& guest = net.connected("Guest");
    guest.client.joinRoom("R2");
    ASSERT_TRUE(net.until([&] { return guest.client.inRoom(); })) << guest.rec.lastFailMessage;
    EXPECT_EQ(guest.client.settings().port, hosts[1]->client.settings().port);
    Peer& roamer = net.connected("Roamer");
    roamer.client.joinRandomRoom();
    ASSERT_TRUE(net.until([&] { return roamer.client.inRoom(); }));
    const std::string picked = roamer.client.room()->name;
    const Peer& pickedHost = *hosts[size_t(picked[1] - '1')];
    EXPECT_EQ(roamer.client.settings().port, pickedHost.client.settings().port);

    Peer& host2 = *hosts[1];
    ASSERT_TRUE(net.until([&] { return host2.client.room()->players.size() >= 2; })) << "the guest, and the roamer when it picked R2";
    const int32_t host2Number = host2.client.room()->localNumber;
    const int32_t view = host2Number * kViewBlock + 1;
    host2.client.instantiate({view, "Netlyn Vehicles/Car3", host2.client.room()->localNumber, host2.client.room()->localNumber, false, {}, {}});
    ASSERT_TRUE(net.until([&] { return guest.rec.saw("created " + std::to_string(view)); }));
    // A stream is unreliable (a loaded machine's throttle drops some): a state about every frame.
    int turn = 0;
    ASSERT_TRUE(net.until([&] {
        if (turn++ % 16 == 0) host2.client.sendState(view, turn, {glm::vec3(1, 2, 3)});
        return guest.rec.states > 0;
    }));

    // The master's seat passes on within the worker; a dropped player rejoins on the same worker.
    host2.client.leaveRoom(false);
    ASSERT_TRUE(net.until([&] { return guest.client.inRoom() && guest.client.room()->isMaster(); }));
    guest.client.drop();
    ASSERT_TRUE(guest.client.reconnectAndRejoin());
    ASSERT_TRUE(net.until([&] { return guest.client.inRoom(); })) << guest.rec.lastFailMessage;
    EXPECT_EQ(guest.client.room()->name, "R2");
    EXPECT_EQ(guest.client.settings().port, hosts[1]->client.settings().port);
    EXPECT_EQ(guest.client.room()->players.count(host2Number), 0u) << "the host left";

    // The names are the process's: one worker's room name cannot be made again on another.
    Peer& late = net.connected("Late");
    late.client.createRoom("R3", {});
    ASSERT_TRUE(net.until([&] { return late.rec.failures == 1; }));
    EXPECT_EQ(late.rec.lastFailCode, kRoomExists);

    const ServerStats stats = net.server->stats();
    EXPECT_EQ(stats.workers, 3);
    EXPECT_EQ(stats.rooms, 3);
    EXPECT_GT(stats.datagramsOut, 0u);
    EXPECT_GT(stats.messagesIn, 0u);
    EXPECT_GT(stats.p99Micros, 0);
}

TEST(Workers, ABusyServerRefusesNewRoomsWithItsOwnCode) {
    // A threshold of no load at all: every worker counts as busy from its first look.
    Network net(workers(2, 0));
    Peer& p = net.connected("Ann");
    net.settle(0.3);
    struct Case {
        const char* what;
        std::function<void(NetClient&)> op;
    } cases[] = {
        {"create", [](NetClient& c) { c.createRoom("Busy", {}); }},
        {"join or create", [](NetClient& c) { c.createRoom("Busy", {}, true); }},
    };
    for (const auto& c : cases) {
        const int before = p.rec.failures;
        c.op(p.client);
        ASSERT_TRUE(net.until([&] { return p.rec.failures > before; })) << c.what;
        EXPECT_EQ(p.rec.lastFailCode, kServerBusy) << c.what << ": " << p.rec.lastFailMessage;
        EXPECT_EQ(p.rec.lastFailMessage.rfind("server busy", 0), 0u) << p.rec.lastFailMessage;
    }
    EXPECT_TRUE(p.client.connected()) << "refused, not dropped";
    const ServerStats stats = net.server->stats();
    EXPECT_EQ(stats.refusedBusy, 2u);
    EXPECT_EQ(stats.busyWorkers, 2);
}

TEST(Workers, SeatsTakenOnASiblingWorkerNoLongerCountAgainstTheAddress) {
    // Friends behind one address join a room on the second worker one after another: each hand-over
    // reserves a seat there, and a seat once taken is not held any more.
    Network net(workers(2));
    Peer& first = net.connected("First");
    first.client.createRoom("Here", {});
    ASSERT_TRUE(net.until([&] { return first.client.inRoom(); }));
    Peer& host = net.connected("Host");
    host.client.createRoom("There", {16, 0, true, true});
    ASSERT_TRUE(net.until([&] { return host.client.inRoom(); }));
    ASSERT_NE(host.client.settings().port, first.client.settings().port) << "the second room is on the other worker";
    const int friends = ServerOptions{}.maxReservationsPerAddress + 2;
    for (int i = 0; i < friends; ++i) {
        // Each asks the moment the last one is seated, before the lobby's worker reads the directory again.
        Peer& p = net.connected("Friend" + std::to_string(i));
        p.client.joinRoom("There");
        ASSERT_TRUE(net.until([&] { return p.client.inRoom(); })) << "friend " << i << ": " << p.rec.lastFailMessage;
    }
}

TEST(Workers, RoomsMadeOnAnyWorkerCountAgainstTheAddressThatMadeThem) {
    // Every new room is made through a hand-over to a worker's own port: those rooms count too.
    ServerOptions o = workers(2);
    o.maxRoomsPerAddress = 2;
    Network net(o);
    for (int i = 0; i < 3; ++i) {
        Peer& p = net.connected("Maker" + std::to_string(i));
        p.client.createRoom("Made" + std::to_string(i), {});
        ASSERT_TRUE(net.until([&] { return p.client.inRoom() || p.rec.failures > 0; }));
        if (i < 2) EXPECT_TRUE(p.client.inRoom()) << i << ": " << p.rec.lastFailMessage;
        else EXPECT_EQ(p.rec.lastFailCode, kRateLimited) << p.rec.lastFailMessage;
    }
}
