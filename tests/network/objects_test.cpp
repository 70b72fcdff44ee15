// Networked objects, remote calls, state streams and rejoining, through a real server.
#include "net_test_support.h"
#include "platform/network/view_ids.h"

#include <gtest/gtest.h>

using namespace network;
using nettest::Network;
using nettest::Peer;
using nettest::spawn;


TEST(Objects, LatecomersGetLiveObjectsAndBufferedCallsInOrder) {
    Network net;
    Peer& a = net.inRoom("Ann");
    const int32_t chatView = 7; // a scene object's view
    const int32_t pickup = spawn(a, "Money_Tavik", true);
    const int32_t car = spawn(a, "Netlyn Vehicles/Car3");
    for (int i = 0; i < 10; ++i) a.client.rpc(chatView, "RPCChat", false, true, {std::string("Ann"), std::to_string(i)});
    a.client.rpc(car, "CarBodyColorRPC", false, false, {int32_t(4)}); // not buffered
    a.client.rpc(pickup, "DestrotObjectsAll", false, true, {});
    const int32_t gone = spawn(a, "Bullet_Tavik");
    a.client.rpc(gone, "Boom", false, true, {});
    a.client.destroy(gone); // its buffered call goes with it
    ASSERT_TRUE(net.handled(a));

    Peer& b = net.inRoom("Bob");
    ASSERT_TRUE(net.until([&] { return b.rec.saw("rpc DestrotObjectsAll"); }));
    ASSERT_EQ(b.rec.joinedObjects.size(), 2u);
    EXPECT_EQ(b.rec.joinedObjects[0].viewId, pickup);
    EXPECT_TRUE(b.rec.joinedObjects[0].roomObject);
    EXPECT_EQ(b.rec.joinedObjects[1].path, "Netlyn Vehicles/Car3");
    std::vector<std::string> chat;
    for (auto& e : b.rec.events)
        if (e.rfind("rpc RPCChat", 0) == 0) chat.push_back(e);
    ASSERT_EQ(chat.size(), 10u);
    EXPECT_EQ(chat.front(), "rpc RPCChat Ann 0");
    EXPECT_EQ(chat.back(), "rpc RPCChat Ann 9");
    EXPECT_FALSE(b.rec.saw("rpc CarBodyColorRPC 4"));
    EXPECT_FALSE(b.rec.saw("rpc Boom"));
}

TEST(Objects, OnlyTheControllerRemovesCallsOrStreamsAndRoomObjectsChangeHandsOnRequest) {
    Network net;
    Peer& a = net.inRoom("Ann");
    Peer& b = net.inRoom("Bob");
    const int32_t car = spawn(a, "Netlyn Vehicles/Car0");
    ASSERT_TRUE(net.until([&] { return b.rec.saw("created " + std::to_string(car)); }));

    // Bob is not the controller: his removal, call and stream are refused; his forged id too.
    b.client.destroy(car);
    ASSERT_TRUE(net.until([&] { return b.rec.lastFailCode == kNotController; }));
    b.rec.lastFailCode = 0;
    b.client.rpc(car, "SirenCalistir", false, false, {int32_t(2)});
    ASSERT_TRUE(net.until([&] { return b.rec.lastFailCode == kNotController; }));
    b.client.sendState(car, 1, {glm::vec3(9, 9, 9)});
    ObjectInfo forged;
    forged.viewId = 1 * kViewBlock + 999; // Ann's block
    forged.path = "Car";
    b.client.instantiate(forged);
    ASSERT_TRUE(net.until([&] { return b.rec.lastFailCode == kBadView && b.rec.saw("destroyed " + std::to_string(forged.viewId)); }));
    ASSERT_TRUE(net.handled(b) && net.handled(a)); // whatever was relayed to Ann has reached her
    EXPECT_EQ(a.rec.states, 0);
    EXPECT_FALSE(a.rec.saw("rpc SirenCalistir 2"));
    EXPECT_FALSE(a.rec.saw("destroyed " + std::to_string(car)));

    // Ann's car is hers alone: Bob cannot take it, and his copy is put back.
    b.rec.lastFailCode = 0;
    b.client.takeOwnership(car);
    ASSERT_TRUE(net.until([&] { return b.rec.lastFailCode == kNotController && b.rec.saw("owner " + std::to_string(car) + " 1"); }));
    b.client.sendState(car, 4, {glm::vec3(9, 9, 9)});
    b.client.destroy(car);
    ASSERT_TRUE(net.handled(b) && net.handled(a));
    EXPECT_EQ(a.rec.states, 0);
    EXPECT_FALSE(a.rec.saw("destroyed " + std::to_string(car)));

    // Once Bob takes a room object over, Ann is the one refused.
    const int32_t pickup = spawn(a, "Money_Tavik", true);
    ASSERT_TRUE(net.until([&] { return b.rec.saw("created " + std::to_string(pickup)); }));
    b.client.takeOwnership(pickup);
    ASSERT_TRUE(net.until([&] { return a.rec.saw("owner " + std::to_string(pickup) + " 2"); }));
    int turn = 0; // a stream is unreliable: a state about every frame until one is through
    ASSERT_TRUE(net.until([&] {
        if (turn++ % 16 == 0) b.client.sendState(pickup, 5, {glm::vec3(1, 2, 3), glm::quat(1, 0, 0, 0)});
        return a.rec.states > 0 && a.rec.lastStateSeq == 5;
    }));
    a.rec.lastFailCode = 0;
    a.client.destroy(pickup);
    ASSERT_TRUE(net.until([&] { return a.rec.lastFailCode == kNotController; }));
    b.client.destroy(pickup);
    ASSERT_TRUE(net.until([&] { return a.rec.saw("destroyed " + std::to_string(pickup)); }));
}

TEST(Objects, PlayerObjectsGoWithTheirOwnerAndRoomObjectsStayWithTheMaster) {
    Network net;
    Peer& a = net.inRoom("Ann");
    Peer& b = net.inRoom("Bob");
    const int32_t mine = spawn(a, "Netlyn Vehicles/Car1");
    const int32_t pickup = spawn(a, "Golds_Tavik", true);
    const int32_t notMaster = spawn(b, "Golds_Tavik", true);
    ASSERT_TRUE(net.until([&] { return b.rec.saw("created " + std::to_string(pickup)) && b.rec.lastFailCode == kNotMaster; }));
    EXPECT_TRUE(b.rec.saw("destroyed " + std::to_string(notMaster)));
    a.client.disconnect(); // a goodbye: gone for good
    ASSERT_TRUE(net.until([&] { return b.rec.saw("destroyed " + std::to_string(mine)) && b.rec.saw("master 2"); }));
    EXPECT_FALSE(b.rec.saw("destroyed " + std::to_string(pickup)));
    EXPECT_TRUE(b.rec.saw("owner " + std::to_string(pickup) + " 2"));
}

TEST(Objects, InactivePlayerKeepsSeatAndObjectsWithinTheTimeToLiveOnly) {
    Network net;
    Peer& a = net.inRoom("Ann", 60000); // no seat runs out here, however slow the machine
    Peer& b = net.inRoom("Bob");
    spawn(b, "Netlyn Vehicles/Car2");
    b.client.leaveRoom(true);
    ASSERT_TRUE(net.until([&] { return a.rec.saw("left 2 inactive") && b.rec.saw("leftroom"); }));
    EXPECT_FALSE(a.client.room()->players.at(2).active);
    // Bob comes back into his seat.
    ASSERT_TRUE(b.client.rejoin());
    ASSERT_TRUE(net.until([&] { return b.client.inRoom(); }));
    EXPECT_EQ(b.client.room()->localNumber, 2);
    EXPECT_EQ(b.rec.joinedObjects.size(), 1u);

    // A lost connection back within the time-to-live: the same number, the same car.
    Peer& c = net.inRoom("Cem");
    const int32_t cemCar = spawn(c, "Netlyn Vehicles/Car5");
    ASSERT_TRUE(net.until([&] { return a.rec.saw("created " + std::to_string(cemCar)); }));
    c.client.drop();
    ASSERT_TRUE(net.until([&] { return !c.client.connected(); }));
    ASSERT_TRUE(c.client.reconnectAndRejoin());
    ASSERT_TRUE(net.until([&] { return c.client.inRoom(); }));
    EXPECT_EQ(c.client.room()->localNumber, 3);
    ASSERT_EQ(c.rec.joinedObjects.size(), 2u);
    EXPECT_FALSE(a.rec.saw("destroyed " + std::to_string(cemCar)));
    EXPECT_GT(c.client.allocateViewId(), cemCar); // no id is used twice

    // In a room of a short time-to-live, a seat left runs out, and its car goes with it.
    Peer& host = net.inRoom("Dan", 300, "Short");
    Peer& guest = net.inRoom("Eve", 0, "Short");
    const int32_t car = spawn(guest, "Netlyn Vehicles/Car2");
    guest.client.leaveRoom(true);
    ASSERT_TRUE(net.until([&] { return host.rec.saw("left 2 inactive"); }));
    ASSERT_TRUE(net.until([&] { return host.rec.saw("left 2") && host.rec.saw("destroyed " + std::to_string(car)); }));
    EXPECT_EQ(host.client.room()->players.count(2), 0u);
}

TEST(Objects, AMasterWhoComesBackControlsHisOwnObjectsAgain) {
    ServerOptions quick = Network::calm();
    quick.peerTimeoutMs = 2000; // the server notices the silence soon
    Network net(quick);
    Peer& a = net.inRoom("Ann", 60000);
    Peer& b = net.inRoom("Bob");
    const int32_t car = spawn(a, "Netlyn Vehicles/Car2");
    const int32_t pickup = spawn(a, "Money_Tavik", true);
    ASSERT_TRUE(net.until([&] { return b.rec.saw("created " + std::to_string(pickup)); }));
    a.client.drop();
    ASSERT_TRUE(net.until([&] { return b.rec.saw("master 2") && b.rec.saw("owner " + std::to_string(car) + " 2"); }));
    ASSERT_TRUE(a.client.reconnectAndRejoin());
    ASSERT_TRUE(net.until([&] { return a.client.inRoom() && b.rec.saw("owner " + std::to_string(car) + " 1"); }));
    for (const ObjectInfo& o : a.rec.joinedObjects) EXPECT_EQ(o.controller, o.viewId == car ? 1 : 2) << o.viewId;
    // A stream is unreliable: he streams as the game does, a state about every frame, until Bob
    // has had twenty of them.
    const int before = b.rec.states;
    int turn = 0;
    ASSERT_TRUE(net.until([&] {
        if (++turn % 16 == 0) a.client.sendState(car, turn / 16, {glm::vec3(float(turn), 0, 0)});
        return b.rec.states >= before + 20;
    })) << "his car's stream is relayed again";
}

TEST(Objects, RejoiningNeedsTheSeatsOwnToken) {
    Network net;
    Peer& a = net.inRoom("Ann", 60000);
    Peer& b = net.inRoom("Bob");
    b.client.drop();
    // Another client guessing at Bob's seat with a made-up token gets nothing.
    Peer& thief = net.connected("Thief");
    thief.client.sendRaw(encode(MsgType::Rejoin, {std::string("Room"), Bytes(16, 0)}), kRoomChannel, true);
    ASSERT_TRUE(net.until([&] { return thief.rec.lastFailCode == kBadToken; }));
    EXPECT_FALSE(thief.client.inRoom());
    // Bob himself takes it back before the server even noticed him gone.
    ASSERT_TRUE(b.client.reconnectAndRejoin());
    ASSERT_TRUE(net.until([&] { return b.client.inRoom(); }));
    EXPECT_EQ(b.client.room()->localNumber, 2);
    EXPECT_EQ(a.client.room()->players.size(), 2u);
}

TEST(Objects, StreamsSurviveLossAndLag) {
    Network net;
    Peer& a = net.inRoom("Ann");
    Peer& b = net.inRoom("Bob");
    const int32_t car = spawn(a, "Netlyn Vehicles/Car4");
    b.client.setLoss(30);
    b.client.setLag(50);
    for (int seq = 1; seq <= 100; ++seq) {
        a.client.sendState(car, seq, {glm::vec3(float(seq), 0, 0)});
        net.settle(0.002);
    }
    a.client.rpc(car, "CarAvatarRPC", false, false, {int32_t(3)});
    ASSERT_TRUE(net.until([&] { return b.rec.saw("rpc CarAvatarRPC 3"); })); // reliable traffic gets through
    EXPECT_GT(b.rec.states, 20);
    EXPECT_LT(b.rec.states, 100);
}

// A minute of play on a bad line: 40% of what reaches Bob lost, 300 ms each way, everyone
// servicing once a frame as the game does.
TEST(Objects, AMinuteOnABadLineKeepsEveryoneInTheRoom) {
    Network net;
    Peer& a = net.inRoom("Ann", 10000);
    Peer& b = net.inRoom("Bob");
    b.client.setLoss(40);
    b.client.setLag(300);
    const int32_t carA = spawn(a, "Netlyn Vehicles/Car2");
    const int32_t carB = spawn(b, "Netlyn Vehicles/Car3");
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int32_t frame = 0;
    while (std::chrono::steady_clock::now() < end && b.client.inRoom()) {
        ++frame;
        if (frame % 6 == 0) {
            a.client.sendState(carA, frame, {glm::vec3(float(frame), 0, 0)});
            b.client.sendState(carB, frame, {glm::vec3(float(frame), 0, 0)});
        }
        if (frame % 120 == 0) {
            a.client.rpc(carA, "CarAvatarRPC", false, false, {frame});
            b.client.rpc(carB, "CarAvatarRPC", false, false, {frame});
        }
        for (auto& p : net.peers) p->client.service(0);
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    EXPECT_TRUE(b.client.inRoom());
    EXPECT_FALSE(b.rec.saw("disconnected"));
    EXPECT_FALSE(a.rec.saw("left 2 inactive") || a.rec.saw("left 2"));
    const std::string last = "rpc CarAvatarRPC " + std::to_string(frame - frame % 120);
    EXPECT_TRUE(net.until([&] { return a.rec.saw(last) && b.rec.saw(last); })) << "every reliable call arrives";
}
