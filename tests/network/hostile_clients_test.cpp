// What a hostile client may send, and what the room server must still do: stay up, refuse the
// request, and keep serving everyone else.
#include "net_test_support.h"
#include "platform/network/view_ids.h"

#include <enet/enet.h>
#include <gtest/gtest.h>

#include <algorithm>

using namespace network;
using nettest::Network;
using nettest::Peer;
using nettest::spawn;

namespace {
// Makes distinct keys k0, k1 and so on, each value being one letter repeated: bigProps(2, 1950)
// gives k0 as 1950 times 'a' and k1 as 1950 times 'b'.
Props bigProps(int count, size_t bytes) {
    Props p;
    for (int i = 0; i < count; ++i) p.emplace_back("k" + std::to_string(i), std::string(bytes, char('a' + i % 26)));
    return p;
}
} // namespace

TEST(HostileClients, PropertiesTooBigToRelayAreRefusedAndTheServerGoesOn) {
    Network net;
    Peer& a = net.inRoom("Ann");
    // Legal on arrival, but the broadcast of it (with the player's number) would not be.
    Props props = bigProps(9, 1800);
    Bytes msg = encode(MsgType::SetProps, {NetValue(propsToWire(props))});
    // Nine values of 1800 bytes start the message at a little over 16,200 bytes, and each pass
    // adds one "x" to the last value until the limit is met. The assertion after the loop fails if
    // the message began above the limit or stepped over it.
    while (msg.size() < kMaxMessageBytes) {
        props.back().second = props.back().second.s() + "x";
        msg = encode(MsgType::SetProps, {NetValue(propsToWire(props))});
    }
    ASSERT_EQ(msg.size(), kMaxMessageBytes);
    a.client.sendRaw(msg, kRoomChannel, true);
    ASSERT_TRUE(net.until([&] { return a.rec.lastFailCode == kBadArgument; }));
    // Many properties that fit one at a time, but not together.
    for (int i = 0; i < 21; ++i) a.client.setProps({{"p" + std::to_string(i), std::string(2000, 'p')}});
    ASSERT_TRUE(net.handled(a));
    // handled() has already brought back the refusals of the big properties, so from here a
    // non-zero code can only belong to something sent later, such as "ready".
    a.rec.lastFailCode = 0;
    a.client.setProps({{"ready", true}});
    ASSERT_TRUE(net.handled(a));
    Peer& b = net.inRoom("Bob");
    ASSERT_TRUE(net.until([&] { return a.rec.saw("entered 2"); }));
    // Ann's properties are read from Bob's copy because he got them from the server when joining;
    // her own copy might not show what the server kept.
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
        Peer& p = net.inRoom("P" + std::to_string(i));
        // Each player holds 3900 bytes of values, under the 4096 a player may keep, and the six
        // together hold 23,400.
        p.client.setProps(bigProps(2, 1950));
        players.push_back(&p);
    }
    // Objects whose entries, together, pass one message many times over.
    Peer& a = *players.front();
    const std::string longPath = "Netlyn Vehicles/" + std::string(100, 'x');
    // Odd objects get the 116-character path and even ones a short car path, so joinedObjects[1]
    // must carry the long one if the order of creation is kept.
    for (int i = 0; i < 300; ++i) spawn(a, i % 2 ? longPath : "Netlyn Vehicles/Car" + std::to_string(i % 20));
    for (Peer* p : players) ASSERT_TRUE(net.handled(*p)) << "the properties and objects are the server's before anyone joins";
    Peer& late = net.inRoom("Late");
    ASSERT_TRUE(late.client.inRoom());
    ASSERT_EQ(late.rec.joinedObjects.size(), 300u);
    EXPECT_EQ(late.rec.joinedObjects[1].path, longPath);
    ASSERT_EQ(late.client.room()->players.size(), 7u);
    for (auto& [n, p] : late.client.room()->players) {
        // Number 7 is Late, who set no properties; only the six who joined earlier are checked.
        if (n > 6) continue;
        EXPECT_NE(p.prop("k0"), nullptr) << "player " << n;
    }
}

TEST(HostileClients, OnlyTheVocabularysCallsAndTemplatesAreRelayed) {
    using K = NetValue::Kind;
    ServerOptions options = Network::calm();
    // Calls are listed with their method and the kinds of their arguments. In a template "#"
    // stands for digits: Car12 passes, while the cases below show that no digit, four digits or a
    // letter after the digit are refused.
    options.vocabulary = std::make_shared<const Vocabulary>(Vocabulary{
        {{"Chat", "RPCChat", {K::String, K::String}}, {"Car", "Suspension", {K::Float, K::Float}}},
        {"Netlyn Vehicles/Car#"},
        {"Money_Tavik"}});
    Network net(options);
    Peer& a = net.inRoom("Ann");
    Peer& b = net.inRoom("Bob");
    const int32_t car = spawn(b, "Netlyn Vehicles/Car12");
    ASSERT_TRUE(net.until([&] { return a.rec.saw("created " + std::to_string(car)); }));

    struct Refused {
        std::string path;
        bool roomObject;
    };
    // The last two cases are about the room-object flag: Money_Tavik is asked for as a player's
    // object, and a car as a room object.
    for (const Refused& r : {Refused{"Online/RoomHud", false}, {"Netlyn Vehicles/Car", false}, {"Netlyn Vehicles/Car1234", false},
                             {"Netlyn Vehicles/Car1x", false}, {"Money_Tavik", false}, {"Netlyn Vehicles/Car1", true}}) {
        b.rec.lastFailCode = 0;
        const int32_t id = spawn(b, r.path, r.roomObject);
        // A refused object comes back to its sender as destroyed. The failure code is read
        // straight after this wait, so the server has to send it no later than the destroy.
        ASSERT_TRUE(net.until([&] { return b.rec.saw("destroyed " + std::to_string(id)); })) << r.path;
        EXPECT_NE(b.rec.lastFailCode, 0) << r.path;
        EXPECT_FALSE(a.rec.saw("created " + std::to_string(id))) << r.path;
    }

    const uint64_t badBefore = net.server->badMessagesTotal();
    struct Call {
        std::string method;
        NetArray args;
    };
    // In turn: a method not in the vocabulary, arguments of the wrong kind, one argument too few,
    // and a string where a float belongs.
    for (const Call& c : {Call{"ReturnHomeMultiplayer", {}}, {"RPCChat", {int32_t(1), int32_t(2)}}, {"RPCChat", {std::string("Bob")}},
                          {"Suspension", {std::string("x"), 1.f}}}) {
        b.rec.lastFailCode = 0;
        // Suspension is sent on the car Bob himself controls, so that the refusal is about the
        // arguments and not about who owns the view.
        b.client.rpc(c.method == "Suspension" ? car : 7, c.method, false, false, c.args);
        ASSERT_TRUE(net.until([&] { return b.rec.lastFailCode == kBadArgument; })) << c.method;
    }
    EXPECT_TRUE(net.until([&] { return net.server->badMessagesTotal() == badBefore + 4; })); // counted as bad
    b.client.rpc(car, "Suspension", false, false, {int32_t(1), 0.5f}); // a whole number stands for a float
    b.client.rpc(7, "RPCChat", false, false, {std::string("Bob"), std::string("hi")});
    ASSERT_TRUE(net.until([&] { return a.rec.saw("rpc RPCChat Bob hi"); }));
    // The recorder prints any argument that is neither a string nor an Int as -1. "1 -1" therefore
    // means that the whole number was relayed still as an Int, followed by the float.
    EXPECT_TRUE(a.rec.saw("rpc Suspension 1 -1"));
    // Bob's chat line was sent after this call and has already reached Ann, so a relayed call
    // would have been recorded by now.
    EXPECT_FALSE(a.rec.saw("rpc ReturnHomeMultiplayer"));
}

TEST(HostileClients, PlayerNumbersAreNeverUsedUp) {
    ServerOptions options = Network::calm();
    options.messagesPerSecond = 1e6;
    Network net(options);
    Peer& a = net.inRoom("Ann");
    Peer& b = net.connected("Bob");
    // Joining and leaving, past every number a room gives out once.
    for (int i = 0; i < 2100; ++i) {
        // Raw messages skip the client's own wait for an answer, so each join and leave can be
        // sent back to back.
        b.client.sendRaw(encode(MsgType::JoinRoom, {std::string("Room")}), kRoomChannel, true);
        b.client.sendRaw(encode(MsgType::LeaveRoom, {false}), kRoomChannel, true);
        // A pause after every hundred pairs services the clients, so the queued messages go out in
        // batches and not all 4200 at once.
        if (i % 100 == 99) net.settle(0.05);
    }
    // Counts Bob's departures as Ann hears them. Reaching exactly 2100 means that no join was
    // refused along the way.
    auto lefts = [&] { return std::count_if(a.rec.events.begin(), a.rec.events.end(), [](const std::string& e) { return e.rfind("left ", 0) == 0; }); };
    ASSERT_TRUE(net.until([&] { return lefts() == 2100; }, 60)) << lefts() << " left, " << b.rec.failures << " refused: " << b.rec.lastFailMessage;
    Peer& c = net.inRoom("Cem");
    ASSERT_TRUE(c.client.inRoom()) << c.rec.lastFailMessage;
    // Ann still holds number 1, so Cem must get another, and one below the limit although far more
    // players have come and gone.
    EXPECT_GT(c.client.room()->localNumber, 1);
    EXPECT_LT(c.client.room()->localNumber, kMaxPlayerNumber);
    EXPECT_EQ(c.client.room()->players.size(), 2u);
}

TEST(HostileClients, BufferedCallsAreBoundedInBytesAndTheLatestStay) {
    ServerOptions options = Network::calm();
    // Each call carries 7 × 2000 = 14,000 bytes of filler. Four of them, 56,000 bytes, fit into
    // 65,536, but a fifth would make 70,000, so only calls 6 to 9 are kept.
    options.maxBufferedBytes = 64 * 1024;
    Network net(options);
    Peer& a = net.inRoom("Ann");
    for (int i = 0; i < 10; ++i) {
        NetArray args{std::string("Ann"), std::to_string(i)};
        for (int k = 0; k < 7; ++k) args.push_back(std::string(2000, 'x'));
        a.client.rpc(7, "Big", false, true, args);
    }
    ASSERT_TRUE(net.handled(a));
    Peer& b = net.inRoom("Bob");
    std::vector<std::string> got;
    // "rpc Big Ann " is 12 characters long, so the one at index 12 is the call's number; one digit
    // is enough for 0 to 9. got is refilled on each poll, and the wait below tests for empty
    // before it calls back().
    auto calls = [&] {
        got.clear();
        for (const std::string& e : b.rec.events)
            if (e.rfind("rpc Big Ann ", 0) == 0) got.push_back(e.substr(12, 1));
        return got;
    };
    ASSERT_TRUE(net.until([&] { return !calls().empty() && got.back() == "9"; }));
    EXPECT_EQ(got, (std::vector<std::string>{"6", "7", "8", "9"})) << "as many of the latest as fit in 64 KiB, in order";
}

TEST(HostileClients, AnAddressHoldsSoManyConnectionsAndRoomsWhileOthersAreServed) {
    ServerOptions options = Network::calm();
    options.maxConnectionsPerAddress = 3;
    options.maxRoomsPerAddress = 2;
    Network net(options);
    Peer& a = net.connected("Ann");
    for (const char* name : {"One", "Two"}) {
        a.client.createRoom(name, {6, 60000, true, true});
        ASSERT_TRUE(net.until([&] { return a.client.inRoom(); })) << name;
        // Leaving as inactive with a time-to-live of 60,000 ms keeps the seat, and with it the
        // room, so the empty room still counts towards her address's two.
        a.client.leaveRoom(true); // the room stays, kept for her
        ASSERT_TRUE(net.until([&] { return a.client.state() == ClientState::ConnectedToMaster; }));
    }
    a.client.createRoom("Three", {6, 60000, true, true});
    ASSERT_TRUE(net.until([&] { return a.rec.lastFailCode == kRateLimited; }));
    Peer& b = net.connected("Bob");
    Peer& c = net.connected("Cem");
    // Ann, Bob and Cem already fill the three connections, so Dan is the fourth. He is added with
    // add() because connected() would report his refusal as a test failure.
    Peer& d = net.add("Dan");
    ASSERT_TRUE(net.until([&] { return d.client.state() == ClientState::Disconnected; }));
    EXPECT_NE(d.client.lastRefusal().find("from this address"), std::string::npos) << d.client.lastRefusal();
    // Another address is served as before, rooms and all.
    network::ConnectSettings other;
    other.port = net.server->port();
    other.serverKey = net.server->publicKey();
    other.bindAddress = "127.0.0.2";
    // Network::add hides the base version and fills in its own settings, so the base must be named
    // to use the bind address.
    Peer& e = net.Peers::add(other, "Eve");
    ASSERT_TRUE(net.until([&] { return e.client.connected(); }));
    e.client.createRoom("Three", {});
    ASSERT_TRUE(net.until([&] { return e.client.inRoom(); }));
    EXPECT_TRUE(b.client.connected() && c.client.connected());
}

// Loses every answer to a connect, as a storm of others can make the kernel do.
int loseConnectAnswers(ENetHost* host, ENetEvent*) {
    const uint8_t* d = host->receivedData;
    // The command byte may be at index 4, so at least five bytes are needed; anything shorter is
    // let through.
    if (host->receivedDataLength < 5) return 0;
    // An ENet datagram opens with a two-byte peer ID that also carries flags. If the sent-time
    // flag, the top bit, is set, two bytes of time follow: a first byte of 0x80 puts the command
    // at index 4, and 0x00 puts it at index 2.
    const size_t at = (d[0] << 8 | d[1]) & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME ? 4 : 2;
    // The mask strips the flag bits from the command byte. Returning 1 tells ENet that the packet
    // has been dealt with, so it is dropped; 0 lets ENet handle it as usual.
    return (d[at] & ENET_PROTOCOL_COMMAND_MASK) == ENET_PROTOCOL_COMMAND_VERIFY_CONNECT ? 1 : 0;
}

TEST(HostileClients, AConnectThatNeverCompletesIsToldSoItsClientCanTryAgain) {
    Network net;
    ENetHost* h = enet_host_create(nullptr, 1, kChannelCount, 0, 0);
    h->intercept = &loseConnectAnswers;
    ENetAddress to{};
    enet_address_set_host_ip(&to, "127.0.0.1");
    to.port = net.server->port();
    ENetPeer* p = enet_host_connect(h, &to, kChannelCount, 0);
    // The loop below lasts about ten seconds at most, well short of this minute, so a disconnect
    // seen there must have been sent by the server.
    enet_peer_timeout(p, 0, 60'000, 60'000); // its own timeout would take a minute
    bool told = false;
    for (int i = 0; i < 1000 && !told; ++i) {
        ENetEvent e;
        if (enet_host_service(h, &e, 10) > 0) told = e.type == ENET_EVENT_TYPE_DISCONNECT;
    }
    EXPECT_TRUE(told) << "the server dropped the half-open connect without a word";
    enet_host_destroy(h);
}

TEST(HostileClients, SilentAndHalfOpenConnectionsGoQuickly) {
    ServerOptions options = Network::calm();
    options.maxPlayers = 8; // 32 connection slots
    options.handshakeDeadlineMs = 500;
    Network net(options);
    // Connects that are never completed, more than the server has slots for.
    std::vector<ENetHost*> flood;
    for (int i = 0; i < 40; ++i) {
        // Every connect gets a host of its own, and so its own port, which makes the server see
        // forty separate peers for its 32 slots.
        ENetHost* h = enet_host_create(nullptr, 1, kChannelCount, 0, 0);
        ENetAddress to{};
        enet_address_set_host_ip(&to, "127.0.0.1");
        to.port = net.server->port();
        ENetPeer* p = enet_host_connect(h, &to, kChannelCount, 0);
        enet_host_flush(h);
        // Reset forgets the peer locally without telling the server, which is left with a connect
        // that nobody will complete.
        enet_peer_reset(p);
        flood.push_back(h);
    }
    // A connection that completes but never says Hello.
    ENetHost* silent = enet_host_create(nullptr, 1, kChannelCount, 0, 0);
    ENetAddress to{};
    enet_address_set_host_ip(&to, "127.0.0.1");
    to.port = net.server->port();
    enet_host_connect(silent, &to, kChannelCount, 0);
    bool connected = false, closed = false;
    // Waits up to eight seconds against a deadline of half a second. connected only chooses the
    // failure message; the test itself rests on closed.
    for (int i = 0; i < 800 && !closed; ++i) {
        ENetEvent e;
        if (enet_host_service(silent, &e, 10) > 0) {
            connected |= e.type == ENET_EVENT_TYPE_CONNECT;
            closed |= e.type == ENET_EVENT_TYPE_DISCONNECT;
        }
    }
    EXPECT_TRUE(closed) << (connected ? "a silent connection stays" : "never connected");
    // Forty connects outnumber the slots, so this client can get in only once the server has freed
    // some of them.
    Peer& honest = net.add("Honest");
    EXPECT_TRUE(net.until([&] { return honest.client.connected(); })) << "the half-open connects gave their slots back";
    for (ENetHost* h : flood) enet_host_destroy(h);
    enet_host_destroy(silent);
}
