// Two carcity-server nodes on one Redis of the test's own, and three clients: rooms listed and
// joined across nodes, names unique over the cluster, and a node killed outright.
#include "tests/support/child_process.h"
#include "../network/net_test_support.h"
#include "platform/network/cluster_directory.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>


using namespace network;

namespace {

using testsupport::answers;
using testsupport::Child;
using testsupport::freeTcpPort;

// Asks the shell, whose command -v exits with 0 when it finds the program. The tests skip
// themselves when it does not.
bool onPath(const std::string& program) {
    return std::system(("command -v " + program + " > /dev/null 2>&1").c_str()) == 0;
}

// A redis-server of the test's own on a free loopback port, keeping nothing on disk.
struct Redis {
    // Must stay declared before process: members are initialised in this order, and the command
    // line below uses the port.
    uint16_t port = freeTcpPort();
    Child process{{"redis-server", "--port", std::to_string(port), "--bind", "127.0.0.1", "--save", "", "--appendonly", "no", "--loglevel", "warning",
                   "--dir", std::filesystem::temp_directory_path().string()}};
    Redis() {
        // Waits up to about 5 s for the server to accept connections. Running out of time is not
        // reported here, so a test that wants to be sure asks answers(port) itself.
        for (int i = 0; i < 500 && !answers(port); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::string url() const { return "redis://127.0.0.1:" + std::to_string(port); }
};

// One server process and what a client needs to connect to it. The process is owned here and the
// settings are filled in from the line it prints when ready.
struct Node {
    std::unique_ptr<Child> process;
    ConnectSettings settings;
    // Passing extra replaces the default instead of adding to it, so a caller with options of its
    // own must name the thread count too if it matters.
    explicit Node(const std::string& redisUrl, std::vector<std::string> extra = {"--threads", "1"}) {
        std::vector<std::string> args = {CARCITY_SERVER_EXE, "--port", "0", "--redis", redisUrl, "--log-level", "quiet"};
        args.insert(args.end(), extra.begin(), extra.end());
        process = std::make_unique<Child>(args);
        std::string line;
        // The node picks its own port, so the port and public key are known only from this line.
        // Waiting for it also means the node is up when the constructor returns. A constructor
        // cannot use ASSERT, hence the exception.
        if (!process->readLine(line)) throw std::runtime_error("a node did not start");
        const auto ready = nlohmann::json::parse(line);
        settings.port = uint16_t(ready.at("listening").get<int>());
        settings.serverKey = keyFromHex(ready.at("publicKey").get<std::string>());
    }
};

} // namespace

TEST(Cluster, RoomsAreSharedAcrossNodesAndADeadNodeLeavesTheirLists) {
    if (!onPath("redis-server")) GTEST_SKIP() << "redis-server is not installed (scripts/install-deps.sh installs it)";
    Redis redis;
    ASSERT_TRUE(answers(redis.port));
    Node a(redis.url()), b(redis.url());
    nettest::Peers net;
    auto& host = net.add(a.settings, "Host");
    auto& guest = net.add(b.settings, "Guest");
    auto& roamer = net.add(b.settings, "Roamer");
    ASSERT_TRUE(net.until([&] { return host.client.connected() && guest.client.connected() && roamer.client.connected(); }));

    host.client.createRoom("Meet", {});
    ASSERT_TRUE(net.until([&] { return host.client.inRoom(); }));
    guest.client.joinLobby();
    // B learns of the room through Redis some time after it was made, so the test waits for the
    // listing instead of checking it once.
    ASSERT_TRUE(net.until([&] { return guest.client.rooms().count("Meet") == 1; })) << "a room of node A is listed on node B";
    EXPECT_EQ(guest.client.rooms().at("Meet").players, 1);

    guest.client.createRoom("Meet", {});
    ASSERT_TRUE(net.until([&] { return guest.rec.failures == 1; }));
    EXPECT_EQ(guest.rec.lastFailCode, kRoomExists) << "the name is taken on the other node";

    guest.client.joinRoom("Meet");
    ASSERT_TRUE(net.until([&] { return guest.client.inRoom(); })) << "joined from B, seated on A";
    // The client's settings follow it in the hand-over: Guest connected to B and now holds A's
    // port.
    EXPECT_EQ(guest.client.settings().port, a.settings.port);
    EXPECT_EQ(guest.client.room()->players.size(), 2u);
    EXPECT_FALSE(guest.rec.saw("disconnected")) << "the hand-over is one join, not a reconnect";

    roamer.client.joinRandomRoom();
    ASSERT_TRUE(net.until([&] { return roamer.client.inRoom(); })) << "join random finds the room on the other node";
    EXPECT_EQ(roamer.client.room()->name, "Meet");
    // Roamer knows he is in before Host has been told, so Host's list of players needs a wait of
    // its own.
    ASSERT_TRUE(net.until([&] { return host.client.room()->players.size() == 3; }));

    // On A as well, the name is taken; then the roamer goes back to B to watch its lobby.
    roamer.client.leaveRoom(false);
    // Leaving the room does not take him back to B. He stays connected to A, where he was seated,
    // so the next request tests A's own answer for a name it holds.
    ASSERT_TRUE(net.until([&] { return roamer.client.state() == ClientState::ConnectedToMaster; }));
    roamer.client.createRoom("Meet", {});
    ASSERT_TRUE(net.until([&] { return roamer.rec.failures == 1; }));
    EXPECT_EQ(roamer.rec.lastFailCode, kRoomExists);
    roamer.client.disconnect();
    ASSERT_TRUE(net.until([&] { return roamer.client.state() == ClientState::Disconnected; }));
    // A copy, because a node's settings carry no nickname and b.settings is shared by the clients
    // that connect to B.
    ConnectSettings toB = b.settings;
    toB.nickname = "Roamer";
    roamer.client.connect(toB);
    ASSERT_TRUE(net.until([&] { return roamer.client.connected(); }));
    roamer.client.joinLobby();
    // Three players over both nodes: Host and Guest on A, Roamer on B.
    ASSERT_TRUE(net.until([&] { return roamer.client.rooms().count("Meet") == 1 && roamer.client.playersOnline() == 3; }))
        << "the figures are the cluster's: " << roamer.client.playersOnline() << " players";

    // Remembers how long the log is now, so that the loop below looks only at what came after the
    // kill.
    const size_t roamerEvents = roamer.rec.events.size();
    // SIGKILL gives the node no chance to withdraw its rooms, so the others have to notice by
    // themselves that it is gone. The clock starts once the process has ended.
    a.process->signalAndWait(SIGKILL);
    const auto killed = std::chrono::steady_clock::now();
    // The wait allows 6 s while the limit checked is 5 s, so a listing that goes slightly late
    // fails the check without ending the test.
    ASSERT_TRUE(net.until([&] { return roamer.client.rooms().count("Meet") == 0; }, 6));
    EXPECT_LT(std::chrono::steady_clock::now() - killed, std::chrono::seconds(5));
    EXPECT_TRUE(roamer.client.inLobby()) << "B's players notice nothing";
    // New room lists are all that Roamer may receive; a disconnect or a failure in his log would
    // mean that A's death had reached B's players.
    for (size_t i = roamerEvents; i < roamer.rec.events.size(); ++i) EXPECT_EQ(roamer.rec.events[i], "list");

    // With A gone, the name is free again and B takes it.
    roamer.client.leaveLobby();
    roamer.client.createRoom("Meet", {});
    ASSERT_TRUE(net.until([&] { return roamer.client.inRoom(); }, 6));
}

TEST(Cluster, AFriendJoinsByNameTheMomentARoomIsMadeOnAnotherNode) {
    if (!onPath("redis-server")) GTEST_SKIP() << "redis-server is not installed (scripts/install-deps.sh installs it)";
    Redis redis;
    Node a(redis.url()), b(redis.url());
    nettest::Peers net;
    auto& host = net.add(a.settings, "Host");
    auto& friendOnB = net.add(b.settings, "Friend");
    ASSERT_TRUE(net.until([&] { return host.client.connected() && friendOnB.client.connected(); }));
    host.client.createRoom("Fresh", {});
    ASSERT_TRUE(net.until([&] { return host.client.inRoom(); }));
    // B has not read of the room yet: it asks Redis who holds the name rather than saying none does.
    friendOnB.client.joinRoom("Fresh");
    // Ends on either outcome, so a refusal fails at once with its message and not after the whole
    // timeout.
    ASSERT_TRUE(net.until([&] { return friendOnB.client.inRoom() || friendOnB.rec.failures > 0; }));
    ASSERT_TRUE(friendOnB.client.inRoom()) << friendOnB.rec.lastFailMessage;
    EXPECT_EQ(friendOnB.client.settings().port, a.settings.port);
    EXPECT_EQ(friendOnB.client.room()->players.size(), 2u);
}

TEST(Cluster, ABusyNodeSendsNewRoomsToANodeWithRoom) {
    if (!onPath("redis-server")) GTEST_SKIP() << "redis-server is not installed (scripts/install-deps.sh installs it)";
    Redis redis;
    // A limit of 0 makes the first node count as busy however little it does. The spare keeps the
    // default options.
    Node busy(redis.url(), {"--threads", "2", "--busy-load", "0"}), spare(redis.url());
    nettest::Peers net;
    auto& creator = net.add(busy.settings, "Creator");
    auto& spareHost = net.add(spare.settings, "SpareHost");
    ASSERT_TRUE(net.until([&] { return creator.client.connected() && spareHost.client.connected(); }));
    net.settle(0.5); // each worker of the busy node has looked at its load by now
    // As a player would, the creator tries again while the busy node has not yet read of the spare.
    for (int attempt = 0; attempt < 10 && !creator.client.inRoom(); ++attempt) {
        // Failures add up over the attempts, so each wait looks for one more than before;
        // otherwise an old refusal would end it at once.
        const int failures = creator.rec.failures;
        creator.client.createRoom("Overflow", {});
        ASSERT_TRUE(net.until([&] { return creator.client.inRoom() || creator.rec.failures > failures; }));
        if (!creator.client.inRoom()) {
            // While the creator is not yet seated, "busy" is the only refusal allowed; any other
            // code is an error.
            EXPECT_EQ(creator.rec.lastFailCode, kServerBusy) << creator.rec.lastFailMessage;
            net.settle(0.3);
        }
    }
    ASSERT_TRUE(creator.client.inRoom());
    EXPECT_EQ(creator.client.settings().port, spare.settings.port) << "made on the node with room";

    // A second player who was on the spare node from the start joins by name, which shows that the
    // room really lives there.
    spareHost.client.joinRoom("Overflow");
    ASSERT_TRUE(net.until([&] { return spareHost.client.inRoom(); }));
    EXPECT_EQ(spareHost.client.room()->players.size(), 2u);
}

TEST(Cluster, TheDirectoryClaimsNamesOnceAndReservesSeatsOnce) {
    if (!onPath("redis-server")) GTEST_SKIP() << "redis-server is not installed (scripts/install-deps.sh installs it)";
    Redis redis;
    const RedisUrl url = parseRedisUrl(redis.url());
    // Two directories talk to Redis directly with no server behind them. The ports 1 and 2 only
    // fill in the node descriptions.
    ClusterDirectory a(url, {"node-a", "127.0.0.1", 1, {}, 0, 0}), b(url, {"node-b", "127.0.0.1", 2, {}, 0, 0});
    EXPECT_TRUE(a.claimRoom("eu", "Meet"));
    EXPECT_FALSE(b.claimRoom("eu", "Meet"));
    EXPECT_FALSE(a.claimRoom("eu", "Meet")) << "not twice on the same node either";
    EXPECT_TRUE(b.claimRoom("us", "Meet")) << "regions are lists of their own";
    EXPECT_EQ(b.ownerOf("eu", "Meet"), "node-a");

    // A room of three with one player: two seats to reserve, each taken once.
    using R = ClusterDirectory::Reservation;
    // Players present and seats already reserved are added up against the limit of 3: 1 + 0 and 1
    // + 1 leave room, 1 + 2 does not, so "t3" is refused.
    EXPECT_EQ(b.reserve("eu", "Meet", 1, 3, "t1"), R::Reserved);
    EXPECT_EQ(b.reserve("eu", "Meet", 1, 3, "t2"), R::Reserved);
    EXPECT_EQ(b.reserve("eu", "Meet", 1, 3, "t3"), R::Full) << "reserved seats count against the room";
    EXPECT_EQ(a.pendingReservations("eu", "Meet"), 2);
    // Nobody has claimed this name, so the answer is that the room is gone, however many seats the
    // caller believes are free.
    EXPECT_EQ(b.reserve("eu", "Nowhere", 0, 6, "t4"), R::Gone);
    // Reserved through b and taken through a: the token alone identifies the seat. The empty last
    // field says that the room already exists and need not be made.
    const auto seat = a.takeReservation("t1");
    ASSERT_TRUE(seat);
    EXPECT_EQ(*seat, (Seat{"eu", "Meet", std::nullopt}));
    EXPECT_FALSE(a.takeReservation("t1")) << "a token is good once";
    EXPECT_FALSE(a.takeReservation("made-up"));
    EXPECT_EQ(a.pendingReservations("eu", "Meet"), 1);

    // A new room's name is claimed for the node that will make it, with its creator's seat.
    EXPECT_TRUE(b.reserveNew("eu", "Fresh", "node-a", {4, 1000, true, false}, "t5"));
    EXPECT_FALSE(b.reserveNew("eu", "Fresh", "node-b", {}, "t6")) << "the name is taken";
    EXPECT_EQ(b.ownerOf("eu", "Fresh"), "node-a");
    const auto fresh = a.takeReservation("t5");
    ASSERT_TRUE(fresh && fresh->create);
    EXPECT_EQ(fresh->name, "Fresh");
    EXPECT_EQ(fresh->create->maxPlayers, 4);
    EXPECT_EQ(fresh->create->ttlMs, 1000);
    EXPECT_FALSE(fresh->create->visible);

    // Only the holder releases a name; then anyone may claim it.
    b.releaseRoom("eu", "Meet");
    EXPECT_EQ(b.ownerOf("eu", "Meet"), "node-a");
    a.releaseRoom("eu", "Meet");
    EXPECT_TRUE(b.claimRoom("eu", "Meet"));

    // Only a has published, so the 4 players that b reads are all a's. The room is hidden but
    // still in the view, with its flag, so whoever shows a list has to filter it.
    a.publish(4, {{"eu", "Solo", 1, 6, true, false}});
    const ClusterView view = b.read();
    EXPECT_EQ(view.players, 4);
    ASSERT_EQ(view.rooms.at("eu").count("Solo"), 1u);
    EXPECT_FALSE(view.rooms.at("eu").at("Solo").visible);
    a.leave({{"eu", "Solo", 1, 6, true, false}});
    EXPECT_EQ(b.read().nodes.count("node-a"), 0u) << "a clean shutdown leaves at once";

    // In turn: another scheme, no host, port 0, a port above 65535, and a database that is not a
    // number.
    for (const char* bad : {"http://x", "redis://", "redis://h:0", "redis://h:99999", "redis://h:1/x"})
        EXPECT_THROW(parseRedisUrl(bad), std::invalid_argument) << bad;
    const RedisUrl full = parseRedisUrl("redis://:secret@10.0.0.5:6380/2");
    EXPECT_EQ(full.where(), "10.0.0.5:6380") << "the password never appears in messages";
    EXPECT_EQ(full.password, "secret");
    EXPECT_EQ(full.db, 2);
    // Nothing listens on a port that was just found free. A directory that cannot reach Redis must
    // throw when it is made.
    EXPECT_THROW(ClusterDirectory(parseRedisUrl("redis://127.0.0.1:" + std::to_string(freeTcpPort())), {}), DirectoryError);
}

TEST(Cluster, AStoppedOrRestartedRedisHoldsNoRelayingBack) {
    if (!onPath("redis-server")) GTEST_SKIP() << "redis-server is not installed (scripts/install-deps.sh installs it)";
    // Held by pointer so that it can be ended in the middle of the test. The port is copied
    // because it is needed after that: the node knows only this URL, so the replacement must
    // listen on the same port.
    auto redis = std::make_unique<Redis>();
    const uint16_t port = redis->port;
    ASSERT_TRUE(answers(port));
    Node a(redis->url());
    nettest::Peers net;
    auto& ann = net.add(a.settings, "Ann");
    auto& bob = net.add(a.settings, "Bob");
    auto& cem = net.add(a.settings, "Cem");
    ASSERT_TRUE(net.until([&] { return ann.client.connected() && bob.client.connected() && cem.client.connected(); }));
    ann.client.createRoom("Meet", {}, true);
    ASSERT_TRUE(net.until([&] { return ann.client.inRoom(); }));
    bob.client.joinRoom("Meet");
    ASSERT_TRUE(net.until([&] { return bob.client.inRoom(); }));

    // Each player's view ids start at his number times a million, so player 1 gets 1000001 and ids
    // made by different players do not meet.
    const int32_t view = ann.client.room()->localNumber * 1'000'000 + 1;
    ann.client.instantiate({view, "Netlyn Vehicles/Car3", ann.client.room()->localNumber, ann.client.room()->localNumber, false, {}, {}});
    // Bob must have the object before its states are sent, since the states he receives are what
    // is timed below.
    ASSERT_TRUE(net.until([&] { return bob.rec.saw("created " + std::to_string(view)); }));

    // Redis stops answering while Cem keeps asking for rooms: his requests wait on it, Ann's
    // states reach Bob without a pause meanwhile, and the requests are then refused.
    kill(redis->process.pid(), SIGSTOP);
    using Clock = std::chrono::steady_clock;
    int seq = 0, creates = 0, seen = bob.rec.states;
    Clock::time_point lastState = Clock::now();
    double longestGap = 0;
    for (const auto end = Clock::now() + std::chrono::milliseconds(1500); Clock::now() < end;) {
        // One request every fifth round, at seq 0, 5 and so on up to 45: ten in all, spread over
        // the first part of the 1.5 s.
        if (seq % 5 == 0 && creates < 10) cem.client.createRoom("Stalled" + std::to_string(creates++), {});
        ++seq;
        ann.client.sendState(view, seq, {glm::vec3(float(seq), 0, 0)});
        const auto tick = Clock::now() + std::chrono::milliseconds(20);
        // Used here as a pump for 20 ms rather than a wait for an event: the condition notes when
        // a new state has reached Bob and turns true when the tick is over.
        net.until([&] {
            if (bob.rec.states != seen) {
                seen = bob.rec.states;
                longestGap = std::max(longestGap, std::chrono::duration<double>(Clock::now() - lastState).count());
                lastState = Clock::now();
            }
            return Clock::now() >= tick;
        });
    }
    EXPECT_LT(longestGap, 0.15) << "the relaying waited for Redis";
    ann.client.rpc(7, "RPCChat", false, false, {std::string("Ann"), std::string("still here")});
    ASSERT_TRUE(net.until([&] { return bob.rec.saw("rpc RPCChat Ann still here"); }, 3)) << "relaying waits for Redis";
    // Redis is still stopped, so each request has to be given up and answered; none may be left
    // hanging.
    ASSERT_TRUE(net.until([&] { return cem.rec.failures == creates; }, 5));
    EXPECT_TRUE(cem.rec.lastFailCode == kDirectoryDown || cem.rec.lastFailCode == kServerBusy) << cem.rec.lastFailMessage;
    EXPECT_FALSE(cem.client.inRoom());
    kill(redis->process.pid(), SIGCONT);

    // Redis restarts with nothing: the first room made afterwards is made.
    redis->process.signalAndWait(SIGKILL);
    redis.reset();
    // The old server saved nothing, so this one starts empty: the claims made before are gone and
    // the node has to carry on without them.
    Child again{{"redis-server", "--port", std::to_string(port), "--bind", "127.0.0.1", "--save", "", "--appendonly", "no", "--loglevel", "warning",
                 "--dir", std::filesystem::temp_directory_path().string()}};
    for (int i = 0; i < 500 && !answers(port); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(answers(port));
    net.settle(1.5); // the node tries Redis again a second after it last failed
    // A busy worker may refuse for a moment; the directory may not.
    for (int attempt = 0; attempt < 20 && !cem.client.inRoom(); ++attempt) {
        // Cleared before each attempt, so the wait and the code checked below belong to this
        // attempt. After a success the code is still 0.
        cem.rec.failures = cem.rec.lastFailCode = 0;
        cem.client.createRoom("After", {});
        ASSERT_TRUE(net.until([&] { return cem.client.inRoom() || cem.rec.failures > 0; }));
        ASSERT_NE(cem.rec.lastFailCode, kDirectoryDown) << cem.rec.lastFailMessage;
        if (!cem.client.inRoom()) net.settle(0.5);
    }
    EXPECT_TRUE(cem.client.inRoom()) << cem.rec.lastFailCode << " " << cem.rec.lastFailMessage;
    // Ann and Bob's room has lived through the stop, the kill and the restart.
    EXPECT_TRUE(bob.client.inRoom() && ann.client.inRoom());
}
