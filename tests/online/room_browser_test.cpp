// The room-browser lobby: its status, the room list, creating and joining, its panel living on
// in the room with the lobby chat, the exit, and the quick room.
#include "online_world.h"

#include "game/online/room_browser.h"

using namespace onlinetest;

namespace {
// Looks the manager up afresh on each call because it can go away: after ExitRoom the lookup gives
// null. statusOf dereferences the result, so it may only be called while a browser is alive in
// that world.
game::VKX_NetlynManager* managerOf(Player& p) { return game::VKX_NetlynManager::Instance(*p.world); }
std::string statusOf(Player& p) { return managerOf(p)->status->text; }
} // namespace

TEST_F(OnlineRoom, TheBrowserListsRoomsWithPlayersAndFollowsItsPlayerIntoTheRoom) {
    Player& ana = add("Ana", 0);
    Player& bora = add("Bora", 1);
    for (Player* p : {&ana, &bora}) p->world->loadSceneNow("DemoKavrin-LobbyScene");
    // Both statuses are tested in one condition, since until() frames the two worlds together.
    ASSERT_TRUE(until([&] { return statusOf(ana) == "Entered to lobby" && statusOf(bora) == "Entered to lobby"; }));
    EXPECT_NE(bora.find("NoRoomsYet"), nullptr);
    EXPECT_NE(bora.find("BrowseRoomsPanel"), nullptr);

    game::VKX_NetlynManager& host = *managerOf(ana);
    // No name has been entered yet, so this call has to end in the log line and leave Ana outside
    // any room. The same call succeeds below once the field holds "Meet".
    host.CreateRoom();
    EXPECT_TRUE(ana.world->log().contains("Room Name Null"));
    EXPECT_FALSE(ana.net->inRoom());
    host.OpenRoomInput();
    host.CreateRoomInputField->setText("Meet");
    host.CreateRoom();
    ASSERT_TRUE(until([&] { return ana.world->sceneName() == "MultiplayerMode"; }));
    EXPECT_EQ(ana.net->room()->maxPlayers, 6);
    EXPECT_EQ(managerOf(ana), &host) << "the lobby's panel lives on in the room";
    EXPECT_NE(ana.find("ChatLinesPanel"), nullptr);
    EXPECT_EQ(ana.find("BrowseRoomsPanel"), nullptr);
    // One more frame lets the room scene run before its own chat is looked for. Player::find gives
    // null for a child that exists but is inactive, so null here means "not on screen".
    frame();
    EXPECT_EQ(ana.find("RoomChat/ChatInputField"), nullptr) << "one chat panel on screen: the browser's";

    // The list reaches Bora over the network, so wait until the entry exists before taking
    // front().
    ASSERT_TRUE(until([&] { return managerOf(bora)->UIRoomButtons.size() == 1; }));
    game::VKX_NetlynUIRoom& entry = *managerOf(bora)->UIRoomButtons.front();
    // Ana is alone in a room for six: players present before the slash, the room's limit after it.
    EXPECT_EQ(entry.maxPlayers->text, "1/6");
    EXPECT_EQ(bora.find("NoRoomsYet"), nullptr);
    entry.JoinRoom();
    ASSERT_TRUE(until([&] { return bora.world->sceneName() == "MultiplayerMode" && bora.net->inRoom(); }));
    EXPECT_TRUE(bora.world->log().contains("Joined room"));

    // The lobby chat keeps seven lines, and shows them to both.
    auto& input = *bora.find("LobbyChatInput")->getComponent<engine::InputField>();
    // Nine lines for a chat that keeps seven: m1 and m2 fall off the top, m3 to m9 stay. No frame
    // runs between the clicks.
    for (int i = 1; i <= 9; ++i) {
        input.setText("m" + std::to_string(i));
        bora.button("LobbyChatSend").click();
    }
    EXPECT_EQ(input.text(), "") << "sent, the field is ready for the next line";
    // Hidden children are left out, so the result holds what is shown, from top to bottom.
    auto lines = [](Player& p) {
        std::vector<std::string> out;
        for (auto* c : p.find("LobbyChatLines")->children())
            if (c->activeSelf()) out.push_back(c->getComponent<engine::Text>()->text);
        return out;
    };
    const std::vector<std::string> lastSeven{"Bora : m3", "Bora : m4", "Bora : m5", "Bora : m6", "Bora : m7", "Bora : m8", "Bora : m9"};
    EXPECT_EQ(lines(bora), lastSeven);
    // Bora's own panel was compared without a frame in between, but Ana gets the lines through the
    // server and has to be waited for.
    ASSERT_TRUE(until([&] { return lines(ana) == lastSeven; }));
    // In the room the browser's chat stands where the room's own would: clear of the road ahead
    // and of the room's controls.
    const engine::Vec2 screen{1280, 720};
    auto rectOf = [&](const char* name) { return bora.find(name)->getComponent<engine::UiRect>()->screenRect(screen); };
    const engine::Rect2D chat = rectOf("ChatLinesPanel");
    for (const char* other : {"Bullet_Shooting", "PlayersPanel", "ExitRoomButton"}) {
        const engine::Rect2D o = rectOf(other);
        // Two rectangles overlap only when their ranges cross on both axes, so being apart on one
        // axis is enough to pass.
        EXPECT_FALSE(chat.min.x < o.max().x && o.min.x < chat.max().x && chat.min.y < o.max().y && o.min.y < chat.max().y) << other;
    }
    EXPECT_LT(chat.max().x, screen.x / 2) << "beside the road, not over it";

    // The exit takes the panel away, says goodbye and goes home.
    host.ExitRoom();
    // From here the panel is looked up again through managerOf, because the exit takes away the
    // object that host refers to.
    ASSERT_TRUE(until([&] { return ana.world->sceneName() == "Garage_Scene"; }));
    EXPECT_EQ(managerOf(ana), nullptr);
    EXPECT_FALSE(ana.net->isConnected());
}

TEST_F(OnlineRoom, ASecondBrowserGivesWayAndTheQuickRoomIsMyMatch) {
    Player& p = add("Ana", 0);
    p.world->loadSceneNow("DemoKavrin-LobbyScene");
    ASSERT_TRUE(until([&] { return p.net->inLobby(); }));
    // Kept to compare identity: after the second load of the lobby the surviving manager must be
    // this very object, not a fresh one from the scene.
    game::VKX_NetlynManager* first = managerOf(p);
    // Back into the lobby while connected: the quick room connects no more, it makes "MyMatch"
    // at once, and the browser that lived on takes the player into the room.
    p.world->loadScene("DemoKavrin-LobbyScene");
    ASSERT_TRUE(until([&] { return p.net->inRoom(); }));
    EXPECT_EQ(p.net->room()->name, "MyMatch");
    EXPECT_EQ(managerOf(p), first);
    EXPECT_EQ(p.world->findComponents<game::VKX_NetlynManager>().size(), 1u);
    ASSERT_TRUE(until([&] { return p.world->sceneName() == "MultiplayerMode"; }));
}

TEST_F(OnlineRoom, TheSecondPlayerToTakeTheQuickRoomJoinsTheFirst) {
    Player& ana = add("Ana", 0);
    Player& bora = add("Bora", 1);
    for (Player* p : {&ana, &bora}) p->world->loadSceneNow("DemoKavrin-LobbyScene");
    ASSERT_TRUE(until([&] { return ana.net->inLobby() && bora.net->inLobby(); }));
    ana.world->findComponent<game::MultiplayerLobby>()->CreateRoomNetlyn();
    // Ana has to be in the room before Bora asks for it, otherwise there would be no "MyMatch" for
    // him to join.
    ASSERT_TRUE(until([&] { return ana.world->sceneName() == "MultiplayerMode"; }));
    bora.world->findComponent<game::MultiplayerLobby>()->CreateRoomNetlyn();
    ASSERT_TRUE(until([&] { return bora.world->sceneName() == "MultiplayerMode" && ana.net->playerList().size() == 2; }));
    EXPECT_EQ(bora.net->room()->name, "MyMatch");
}

TEST_F(OnlineRoom, ARefusedQuickRoomLeavesTheBrowserLive) {
    Player& ana = add("Ana", 0);
    Player& bora = add("Bora", 1);
    for (Player* p : {&ana, &bora}) p->world->loadSceneNow("DemoKavrin-LobbyScene");
    ASSERT_TRUE(until([&] { return ana.net->inLobby() && bora.net->inLobby(); }));
    network::RoomOptions full;
    // A limit of one means Ana fills the room by herself and the next player must be turned away.
    full.maxPlayers = 1;
    ana.net->createRoom("MyMatch", full);
    ASSERT_TRUE(until([&] { return ana.net->inRoom(); }));
    bora.world->findComponent<game::MultiplayerLobby>()->CreateRoomNetlyn(); // MyMatch is full
    // Wait for the refusal to be logged: before the answer arrives inRoom() is false anyway, and
    // the check below would prove nothing.
    ASSERT_TRUE(until([&] { return bora.world->log().contains("refused"); }));
    EXPECT_FALSE(bora.net->inRoom());
    Player& cem = add("Cem", 2);
    // Cem loads no lobby scene. He works through the network service alone, just to make a second
    // room.
    cem.net->connectUsingSettings();
    ASSERT_TRUE(until([&] { return cem.net->isConnected(); }));
    cem.net->createRoom("Later");
    // Entries may be null, so each one is tested before its name is read.
    auto listed = [&](const std::string& name) {
        for (auto& entry : managerOf(bora)->UIRoomButtons)
            if (entry && entry->roomNameString == name) return true;
        return false;
    };
    ASSERT_TRUE(until([&] { return listed("Later"); })) << "a room made later is listed";
    EXPECT_TRUE(bora.net->inLobby());
    // The two rooms are Ana's full "MyMatch" and Cem's "Later".
    EXPECT_TRUE(until([&] { return managerOf(bora)->totalRooms->text == "Total Online Rooms: 2"; })) << "the counters go on";
}
