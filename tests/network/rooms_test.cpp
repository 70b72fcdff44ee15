// Rooms, lobbies and players through a real server on loopback.
#include "net_test_support.h"

#include <gtest/gtest.h>

using namespace network;
using nettest::Network;
using nettest::Peer;

namespace {
// The first value is the number of seats.
RoomOptions six(int ttlMs = 0) { return {6, ttlMs, true, true}; }

// The options count only when creating. Creating and joining are kept apart here, so making a room
// that exists is an error and not a silent join.
Peer& inRoom(Network& net, const std::string& nick, const std::string& room, bool create, RoomOptions o = six()) {
    Peer& p = net.connected(nick);
    if (create) p.client.createRoom(room, o);
    else p.client.joinRoom(room);
    // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns void.
    EXPECT_TRUE(net.until([&] { return p.client.inRoom(); })) << nick << " did not get into " << room;
    return p;
}
} // namespace

TEST(Rooms, PlayersAreNumberedInJoiningOrderAndMasterIsHandedOn) {
    Network net;
    // Each call waits until its player is in the room, and this is what fixes the numbers 1, 2 and
    // 3.
    Peer& a = inRoom(net, "Ann", "R", true);
    Peer& b = inRoom(net, "Bob", "R", false);
    Peer& c = inRoom(net, "Cem", "R", false);
    EXPECT_EQ(a.client.room()->localNumber, 1);
    EXPECT_EQ(c.client.room()->localNumber, 3);
    EXPECT_TRUE(a.client.room()->isMaster());
    // Cem is in the room before Ann and Bob have heard of him, so their lists have to be waited
    // for.
    ASSERT_TRUE(net.until([&] { return a.client.room()->players.size() == 3 && b.client.room()->players.size() == 3; }));
    EXPECT_EQ(c.client.room()->players.at(1).nickname, "Ann");
    b.client.setNickname("Bobby"); // a script renaming its player inside the room
    ASSERT_TRUE(net.until([&] { return c.client.room()->players.at(2).nickname == "Bobby"; }));

    a.client.leaveRoom(false);
    // Both players who stay must hear of the new master. Ann held number 1, and the role passes to
    // number 2.
    ASSERT_TRUE(net.until([&] { return b.rec.saw("master 2") && c.rec.saw("master 2") && c.rec.saw("left 1"); }));
    EXPECT_TRUE(b.client.room()->isMaster());
    EXPECT_EQ(c.client.room()->players.count(1), 0u);

    b.client.setProps({{"IsPlayerReady", true}});
    // The sender is told of his own change as well, so a script can react to it in one place.
    ASSERT_TRUE(net.until([&] { return c.rec.saw("props 2") && b.rec.saw("props 2"); }));
    EXPECT_TRUE(c.client.room()->players.at(2).prop("IsPlayerReady")->b());
}

TEST(Rooms, RefusalsCarryACodeAndTheClientStaysUsable) {
    Network net;
    // One seat, taken by Ann herself, so the same room serves for both the "name taken" and the
    // "room full" case.
    Peer& a = inRoom(net, "Ann", "Taken", true, {1, 0, true, true});
    // All cases run on the same client one after another, so each also shows that the refusal
    // before it did no harm.
    struct Case { const char* what; std::function<void(NetClient&)> op; int code; } cases[] = {
        {"name taken", [](NetClient& c) { c.createRoom("Taken", {}); }, kRoomExists},
        {"room full", [](NetClient& c) { c.joinRoom("Taken"); }, kRoomFull},
        {"no such room", [](NetClient& c) { c.joinRoom("Nowhere"); }, kRoomNotFound},
        {"no random room", [](NetClient& c) { c.joinRandomRoom(); }, kNoRandomRoom},
        {"name too long", [](NetClient& c) { c.createRoom(std::string(65, 'x'), {}); }, kBadArgument},
    };
    Peer& b = net.connected("Bob");
    for (const auto& c : cases) {
        // The wait is on the number of failures and not on the code, so an answer left from the
        // case before cannot be taken for this one.
        const int before = b.rec.failures;
        c.op(b.client);
        ASSERT_TRUE(net.until([&] { return b.rec.failures > before; })) << c.what;
        EXPECT_EQ(b.rec.lastFailCode, c.code) << c.what << ": " << b.rec.lastFailMessage;
        EXPECT_EQ(b.client.state(), ClientState::ConnectedToMaster) << c.what;
    }
    // A closed room refuses too, and only the master may close it.
    Peer& c = inRoom(net, "Cem", "Open", true);
    c.client.setRoomFlags(false, true);
    // Bob may only try once the room is seen to be closed, or he might still get in.
    ASSERT_TRUE(net.until([&] { return !c.client.room()->open; }));
    b.client.joinRoom("Open");
    // The last refusal had another code, so waiting for this one directly cannot be met by an old
    // answer.
    ASSERT_TRUE(net.until([&] { return b.rec.lastFailCode == kRoomClosed; }));
    (void)a;
}

TEST(Rooms, AnotherGameVersionIsRefusedWithTheReason) {
    Network net;
    // add() and not connected(), which would wait its full five seconds for a connection that
    // never comes.
    Peer& old = net.add("Old", "eu", "99");
    ASSERT_TRUE(net.until([&] { return old.rec.saw("disconnected"); }));
    EXPECT_NE(old.client.lastRefusal().find("version 100, not carcity version 99"), std::string::npos) << old.client.lastRefusal();
    EXPECT_FALSE(old.client.connected());
}

TEST(Rooms, LobbiesListOnlyTheirRegionAndSendChangesWithARemovedFlag) {
    Network net;
    Peer& watcher = net.connected("Watch", "eu");
    Peer& far = net.connected("Far", "us");
    watcher.client.joinLobby();
    far.client.joinLobby();
    // Both must be in their lobbies before the room is made, so that an empty list for Far means
    // something.
    ASSERT_TRUE(net.until([&] { return watcher.client.inLobby() && far.client.inLobby(); }));
    Peer& host = inRoom(net, "Host", "Euro", true);
    ASSERT_TRUE(net.until([&] { return watcher.client.rooms().count("Euro") == 1; }));
    EXPECT_EQ(watcher.client.rooms().at("Euro").players, 1);
    EXPECT_EQ(watcher.client.rooms().at("Euro").maxPlayers, 6);
    // Gives a listing sent to the wrong region time to arrive before Far's list is checked.
    net.settle(0.3);
    EXPECT_TRUE(far.client.rooms().empty());

    host.client.leaveRoom(false);
    ASSERT_TRUE(net.until([&] { return watcher.client.rooms().empty(); }));
    // The last message held only the change: one entry, flagged as removed. The client then takes
    // that room out of its own list.
    ASSERT_EQ(watcher.rec.lastList.size(), 1u);
    EXPECT_TRUE(watcher.rec.lastList[0].removed);
    // Watch, Far and Host: the figure counts players of both regions.
    EXPECT_TRUE(net.until([&] { return watcher.client.playersOnline() == 3; })); // the lobby's figures, once a second
}

TEST(Rooms, JoinOrCreateAndServerDefaults) {
    Network net;
    Peer& a = net.connected("A");
    // No options are given, so the six seats checked below are the server's default.
    a.client.createRoom("MyMatch", {}, true);
    ASSERT_TRUE(net.until([&] { return a.client.inRoom(); }));
    EXPECT_EQ(a.client.room()->maxPlayers, 6);
    Peer& b = net.connected("B");
    b.client.createRoom("MyMatch", {}, true);
    ASSERT_TRUE(net.until([&] { return b.client.inRoom(); }));
    // Number 2 shows that B joined A's room and did not get one of his own under the same name.
    EXPECT_EQ(b.client.room()->localNumber, 2);
    Peer& c = net.connected("C");
    c.client.joinRandomRoom();
    ASSERT_TRUE(net.until([&] { return c.client.inRoom(); }));
    // Only one room exists, so the random choice has a single possible outcome.
    EXPECT_EQ(c.client.room()->name, "MyMatch");
}

TEST(Rooms, SceneOfTheMasterIsLoadedByOthersAndLatecomers) {
    Network net;
    Peer& a = inRoom(net, "A", "S", true);
    Peer& b = inRoom(net, "B", "S", false);
    b.client.loadScene("Elsewhere"); // not the master: refused
    a.client.loadScene("MultiplayerMode");
    // Bob's refusal is awaited too, so that his request is known to have been handled before Ann
    // is checked for it.
    ASSERT_TRUE(net.until([&] { return b.rec.saw("scene MultiplayerMode") && b.rec.lastFailCode == kNotMaster; }));
    EXPECT_FALSE(a.rec.saw("scene Elsewhere"));
    Peer& c = inRoom(net, "C", "S", false);
    // No wait is needed: the scene is already known when the client counts as being in the room.
    EXPECT_EQ(c.client.room()->scene, "MultiplayerMode");
}
