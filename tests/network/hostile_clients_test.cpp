// What a hostile client may send, and what the room server must still do: stay up, refuse the
// request, and keep serving everyone else.
#include "net_test_support.h"
#include "platform/network/view_ids.h"

#include <gtest/gtest.h>

using namespace network;
using nettest::Network;
using nettest::Peer;

namespace {
Peer& inRoom(Network& net, const std::string& nick, int ttlMs = 0) {
    Peer& p = net.connected(nick);
    p.client.createRoom("Room", {16, ttlMs, true, true}, true);
    EXPECT_TRUE(net.until([&] { return p.client.inRoom(); }));
    return p;
}
int32_t spawn(Peer& p, const std::string& path, bool roomObject = false) {
    ObjectInfo o;
    o.viewId = p.client.allocateViewId();
    o.path = path;
    o.roomObject = roomObject;
    p.client.instantiate(o);
    return o.viewId;
}
Props bigProps(int count, size_t bytes) {
    Props p;
    for (int i = 0; i < count; ++i) p.emplace_back("k" + std::to_string(i), std::string(bytes, char('a' + i % 26)));
    return p;
}
} // namespace

TEST(HostileClients, PropertiesTooBigToRelayAreRefusedAndTheServerGoesOn) {
    Network net;
    Peer& a = inRoom(net, "Ann");
    // Legal on arrival, but the broadcast of it (with the player's number) would not be.
    Props props = bigProps(9, 1800);
    Bytes msg = encode(MsgType::SetProps, {NetValue(propsToWire(props))});
    while (msg.size() < kMaxMessageBytes) {
        props.back().second = props.back().second.s() + "x";
        msg = encode(MsgType::SetProps, {NetValue(propsToWire(props))});
    }
    ASSERT_EQ(msg.size(), kMaxMessageBytes);
    a.client.sendRaw(msg, kRoomChannel, true);
    ASSERT_TRUE(net.until([&] { return a.rec.lastFailCode == kBadArgument; }));
    // Many properties that fit one at a time, but not together.
    for (int i = 0; i < 21; ++i) a.client.setProps({{"p" + std::to_string(i), std::string(2000, 'p')}});
    net.settle(0.2);
    a.rec.lastFailCode = 0;
    a.client.setProps({{"ready", true}});
    Peer& b = inRoom(net, "Bob");
    ASSERT_TRUE(net.until([&] { return a.rec.saw("entered 2"); }));
    const PlayerInfo& ann = b.client.room()->players.at(1);
    ASSERT_NE(ann.prop("ready"), nullptr);
    EXPECT_EQ(ann.prop("k0"), nullptr);
    EXPECT_LE(encodedSize(propsToWire(ann.props)), 4096u);
    EXPECT_EQ(a.rec.lastFailCode, 0);
}

TEST(HostileClients, ABigRoomReachesAJoinerInPartsWithEveryPlayerAndObject) {
    Network net;
    std::vector<Peer*> players;
    // Players whose properties, together, pass one message.
    for (int i = 0; i < 6; ++i) {
        Peer& p = inRoom(net, "P" + std::to_string(i));
        p.client.setProps(bigProps(2, 1950));
        players.push_back(&p);
    }
    // Objects whose entries, together, pass one message many times over.
    Peer& a = *players.front();
    const std::string longPath = "Netlyn Vehicles/" + std::string(100, 'x');
    for (int i = 0; i < 300; ++i) spawn(a, i % 2 ? longPath : "Netlyn Vehicles/Car" + std::to_string(i % 20));
    net.settle(0.5);
    Peer& late = inRoom(net, "Late");
    ASSERT_TRUE(late.client.inRoom());
    ASSERT_EQ(late.rec.joinedObjects.size(), 300u);
    EXPECT_EQ(late.rec.joinedObjects[1].path, longPath);
    ASSERT_EQ(late.client.room()->players.size(), 7u);
    for (auto& [n, p] : late.client.room()->players) {
        if (n > 6) continue;
        EXPECT_NE(p.prop("k0"), nullptr) << "player " << n;
    }
}

TEST(HostileClients, OnlyTheVocabularysCallsAndTemplatesAreRelayed) {
    using K = NetValue::Kind;
    ServerOptions options;
    options.vocabulary = std::make_shared<const Vocabulary>(Vocabulary{
        {{"Chat", "RPCChat", {K::String, K::String}}, {"Car", "Suspension", {K::Float, K::Float}}},
        {"Netlyn Vehicles/Car#"},
        {"Money_Tavik"}});
    Network net(options);
    Peer& a = inRoom(net, "Ann");
    Peer& b = inRoom(net, "Bob");
    const int32_t car = spawn(b, "Netlyn Vehicles/Car12");
    ASSERT_TRUE(net.until([&] { return a.rec.saw("created " + std::to_string(car)); }));

    struct Refused {
        std::string path;
        bool roomObject;
    };
    for (const Refused& r : {Refused{"Online/RoomHud", false}, {"Netlyn Vehicles/Car", false}, {"Netlyn Vehicles/Car1234", false},
                             {"Netlyn Vehicles/Car1x", false}, {"Money_Tavik", false}, {"Netlyn Vehicles/Car1", true}}) {
        b.rec.lastFailCode = 0;
        const int32_t id = spawn(b, r.path, r.roomObject);
        ASSERT_TRUE(net.until([&] { return b.rec.saw("destroyed " + std::to_string(id)); })) << r.path;
        EXPECT_NE(b.rec.lastFailCode, 0) << r.path;
        EXPECT_FALSE(a.rec.saw("created " + std::to_string(id))) << r.path;
    }

    const uint64_t badBefore = net.server->badMessagesTotal();
    struct Call {
        std::string method;
        NetArray args;
    };
    for (const Call& c : {Call{"ReturnHomeMultiplayer", {}}, {"RPCChat", {int32_t(1), int32_t(2)}}, {"RPCChat", {std::string("Bob")}},
                          {"Suspension", {std::string("x"), 1.f}}}) {
        b.rec.lastFailCode = 0;
        b.client.rpc(c.method == "Suspension" ? car : 7, c.method, false, false, c.args);
        ASSERT_TRUE(net.until([&] { return b.rec.lastFailCode == kBadArgument; })) << c.method;
    }
    EXPECT_TRUE(net.until([&] { return net.server->badMessagesTotal() == badBefore + 4; })); // counted as bad
    b.client.rpc(car, "Suspension", false, false, {int32_t(1), 0.5f}); // a whole number stands for a float
    b.client.rpc(7, "RPCChat", false, false, {std::string("Bob"), std::string("hi")});
    ASSERT_TRUE(net.until([&] { return a.rec.saw("rpc RPCChat Bob hi"); }));
    EXPECT_TRUE(a.rec.saw("rpc Suspension 1 -1"));
    EXPECT_FALSE(a.rec.saw("rpc ReturnHomeMultiplayer"));
}
