// The lobby panel: login under a made-up name, the room list, ready states and the start button,
// the start for everyone, and the reconnect routine.
#include "online_world.h"

using namespace onlinetest;

TEST_F(OnlineRoom, AFirstVisitMakesUpANameThatStaysStored) {
    // The empty name stands for a player with nothing stored yet, so the lobby has to make one up.
    Player& p = add("", 0);
    p.world->loadSceneNow("LobbyScene");
    frame();
    const std::string name = p.prefs().getString("UserName");
    // The prefix is 14 characters long and the number follows it. This must be an assertion, since
    // substr and stoi would throw on a name of another shape.
    ASSERT_EQ(name.rfind("ZEMMultiplayer", 0), 0u) << name;
    const int number = std::stoi(name.substr(14));
    EXPECT_TRUE(number >= 0 && number <= 999);
    ASSERT_TRUE(until([&] { return p.net->isConnected(); }));
    EXPECT_EQ(p.net->nickname(), name);
    // Logging in again must keep the stored name, not draw a new number.
    p.lobby().OnLoginButtonClicked();
    EXPECT_EQ(p.prefs().getString("UserName"), name);
}

// A name stored by an older build, longer than the server takes: cut as the name input cuts.
TEST_F(OnlineRoom, AStoredNameTooLongForTheServerIsCutAndThePlayerReachesTheLobby) {
    // One single-byte letter and 10000 two-byte ones make 20001 bytes. The odd first byte puts
    // every later letter across an even byte position, so a cut that counted bytes blindly could
    // split one.
    std::string name = "a";
    for (int i = 0; i < 10000; ++i) name += "\u011f"; // two bytes each
    Player& p = add(name, 0);
    p.world->loadSceneNow("LobbyScene");
    ASSERT_TRUE(until([&] { return p.net->isConnected(); })) << p.world->log().lines().back();
    // The expected rest is 1 + 31 * 2 = 63 bytes, or 32 characters, and ends on a whole letter.
    // One more letter would reach byte 65.
    std::string cut = "a";
    for (int i = 0; i < 31; ++i) cut += "\u011f";
    EXPECT_EQ(p.net->nickname(), cut);
}

TEST_F(OnlineRoom, AnEmptyRoomNameMakesOneUpAndTheListShowsTheLatestCount) {
    Player& host = inLobby("Ana");
    Player& guest = inLobby("Bora");
    // The name field is left empty, which makes the lobby invent a name: "ZEM " and a number from
    // 1000 to 9999, eight characters in all.
    host.lobby().OnCreateRoomButtonClicked();
    ASSERT_TRUE(until([&] { return host.net->inRoom(); }));
    const std::string room = host.net->room()->name;
    ASSERT_EQ(room.size(), 8u);
    EXPECT_EQ(room.rfind("ZEM ", 0), 0u);
    const int number = std::stoi(room.substr(4));
    EXPECT_TRUE(number >= 1000 && number <= 9999) << room;
    EXPECT_EQ(host.net->room()->maxPlayers, 6);
    EXPECT_EQ(host.net->room()->ttlMs, 10000);

    guest.lobby().OnRoomListButtonClicked();
    ASSERT_TRUE(until([&] { return guest.find("Room " + room) != nullptr; }));
    // Looks the entry up afresh on every call, because the list may be rebuilt when the room's
    // record changes. It follows the pointer unchecked, so the entry must be known to exist; the
    // wait below tests that first.
    auto players = [&] { return guest.find("Room " + room + "/RoomPlayers")->getComponent<engine::Text>()->text; };
    EXPECT_EQ(players(), "1 / 6");
    Player& third = inLobby("Cem");
    third.net->joinRoom(room);
    ASSERT_TRUE(until([&] { return guest.find("Room " + room) && players() == "2 / 6"; }));
    EXPECT_EQ(guest.lobby().roomListEntries.size(), 1u) << "a room whose record changes is listed once";

    // The room is closed to new players but left visible, so closing alone must be enough to take
    // it off the list.
    host.net->setRoomOpenAndVisible(false, true);
    ASSERT_TRUE(until([&] { return guest.lobby().roomListEntries.empty(); })) << "a closed room leaves the list";
}

TEST_F(OnlineRoom, OnlyTheMasterSeesStartAndOnlyWhileEveryoneIsReady) {
    Player& host = inLobby("Ana");
    Player& guest = inLobby("Bora");
    host.lobby().RoomNameInputField->setText("Meet");
    host.lobby().OnCreateRoomButtonClicked();
    ASSERT_TRUE(until([&] { return host.net->inRoom(); }));
    joinFromList(guest, "Meet");
    // Both sides need their player entries before a button can be clicked or a label read.
    ASSERT_TRUE(until([&] { return host.find("Player 2") && guest.find("Player 1") && guest.find("Player 2"); }));
    frame();
    // find() passes over hidden objects, so a null result means that the button is not shown.
    auto startShown = [](Player& p) { return p.find("StartGameButton") != nullptr; };
    auto readyText = [](Player& p, int seat) {
        // Another player's ready button is hidden, but still says his state.
        return p.find("Player " + std::to_string(seat))->findChild("PlayerReadyButton/Label")->getComponent<engine::Text>()->text;
    };
    EXPECT_EQ(guest.find("Player 1/PlayerReadyButton"), nullptr) << "another player's ready button is hidden";

    host.button("Player 1/PlayerReadyButton").click();
    // Waiting for the guest to see READY proves that the host's state has gone through the server,
    // so the check after it is not merely too early.
    ASSERT_TRUE(until([&] { return readyText(guest, 1) == "READY"; }));
    EXPECT_FALSE(startShown(host)) << "the guest is not ready yet";
    guest.button("Player 2/PlayerReadyButton").click();
    ASSERT_TRUE(until([&] { return startShown(host); }));
    // Everyone is ready now, and still the guest gets no start button, since it is not the master.
    EXPECT_FALSE(startShown(guest));
    EXPECT_TRUE(guest.find("Player 2/PlayerReadyImage") != nullptr);

    // A second click takes the ready state back, and the host's start button must go with it.
    guest.button("Player 2/PlayerReadyButton").click();
    ASSERT_TRUE(until([&] { return !startShown(host); }));
    EXPECT_EQ(readyText(host, 2), "WAIT");
    guest.button("Player 2/PlayerReadyButton").click();
    ASSERT_TRUE(until([&] { return startShown(host); }));

    // The master leaves: the guest takes over and, everyone left being ready, may start.
    host.net->disconnect();
    ASSERT_TRUE(until([&] { return guest.net->isMasterClient() && startShown(guest); }));
    // The host's entry is gone, while the guest keeps its own seat and ready state; that is why
    // start appears without another click.
    EXPECT_EQ(guest.find("Player 1"), nullptr);
}

TEST_F(OnlineRoom, ALostConnectionIsRetriedUntilTheLobbyIsBack) {
    Player& p = inLobby("Ana");
    ASSERT_TRUE(until([&] { return p.find("SelectionPanel") != nullptr; }));
    frame();
    // The button belongs to the notice of a lost connection. It must be absent beforehand, so that
    // its appearance after the drop means something.
    EXPECT_EQ(p.find("RandomLeaveButton"), nullptr);
    p.net->client().drop();
    ASSERT_TRUE(until([&] { return p.find("RandomLeaveButton") != nullptr; }));
    EXPECT_EQ(p.find("RandomFailText")->getComponent<engine::Text>()->text, "You are disconnected from the server.");
    // Reconnecting takes several steps, among them waiting for the old connection to be fully
    // closed, so this wait gets a limit of its own.
    ASSERT_TRUE(until([&] { return p.world->log().contains("Successful reconnected!"); }, 15));
    EXPECT_TRUE(p.world->log().contains("Waiting for client to be fully disconnected.."));
    EXPECT_TRUE(p.net->isConnected());
    frame();
    EXPECT_EQ(p.find("RandomLeaveButton"), nullptr);
}

TEST_F(OnlineRoom, TheRegionPlaceholderChangesNothingAndTheTwoUsOptionsMeetOneRegion) {
    Player& p = inLobby("Ana");
    // Option 0 is the list's placeholder: choosing it must neither change the region nor break the
    // connection.
    p.lobby().SetRegionFromDropDown(0);
    EXPECT_EQ(p.net->currentRegion(), "eu");
    EXPECT_TRUE(p.net->isConnected());
    // Two different options lead to the same region "us", yet oldindex must remember the option
    // chosen, 14 or 4, and not one shared by both.
    for (int option : {14, 4}) {
        p.lobby().SetRegionFromDropDown(option);
        ASSERT_TRUE(until([&] { return p.net->isConnected(); }));
        EXPECT_EQ(p.net->regionName(), "us") << option;
        EXPECT_EQ(p.lobby().oldindex, option);
    }
}

TEST_F(OnlineRoom, LeavingTheRoomGivesTheSeatUpAtOnce) {
    Player& host = inLobby("Ana");
    Player& guest = inLobby("Bora");
    host.lobby().RoomNameInputField->setText("Meet");
    host.lobby().OnCreateRoomButtonClicked();
    ASSERT_TRUE(until([&] { return host.net->inRoom(); }));
    joinFromList(guest, "Meet");
    ASSERT_TRUE(until([&] { return host.net->room()->players.size() == 2 && guest.find("LeaveGameButton"); }));
    guest.button("LeaveGameButton").click();
    // The limit has to stay well below the time a room keeps a lost player's seat, or a seat that
    // had merely run out would pass as one given up.
    ASSERT_TRUE(until([&] { return host.net->room()->players.size() == 1; }, 3)) << "no seat is kept for a player who left";
    // Leaving the room must not end the connection: the guest is out of the room but still on the
    // server.
    EXPECT_TRUE(until([&] { return !guest.net->inRoom() && guest.net->isConnected(); }));
}
