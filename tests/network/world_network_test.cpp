// The networking service as scripts see it: two Worlds in one process, each a player, meeting
// on a room server on loopback.
#include "tests/support/temp_dir.h"
#include "platform/engine/reflect.h"
#include "platform/network/network_service.h"
#include "platform/network/transform_sync.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>
#include <unistd.h>

using namespace network;

namespace {

// A script that takes the service's callbacks and remote calls, as the lobby and chat do.
struct Listener : engine::Component, NetworkCallbacks {
    // Entries stay in the order they arrived and are never cleared, so saw() answers whether
    // something has happened since this Listener was made, not whether it just happened.
    std::vector<std::string> seen;
    void OnConnectedToMaster() override { seen.push_back("connected"); }
    void OnCreatedRoom() override { seen.push_back("created"); }
    void OnJoinedRoom() override { seen.push_back("joined"); }
    void OnCreateRoomFailed(int, const std::string&) override { seen.push_back("create failed"); }
    void OnPlayerEnteredRoom(const PlayerInfo& p) override { seen.push_back("entered " + p.nickname); }
    void OnPlayerLeftRoom(const PlayerInfo& p) override { seen.push_back("left " + p.nickname); }
    void OnMasterClientSwitched(const PlayerInfo& p) override { seen.push_back("master " + p.nickname); }
    void OnPlayerPropertiesUpdate(const PlayerInfo& p, const Props&) override { seen.push_back("props " + p.nickname); }
    void RPCChat(std::string nick, std::string text) { seen.push_back(nick + " : " + text); }
    // std::to_string prints a float with six decimals, so 0.5 is logged as "0.500000" and the
    // expected strings must be written that way. Of the vector only z is logged.
    void Paint(int index, float amount, engine::Vec3 where) { seen.push_back("paint " + std::to_string(index) + " " + std::to_string(amount) + " " + std::to_string(where.z)); }
    // Bound like the others and without arguments, so nothing but the vocabulary can keep a call
    // to it from running.
    void Secret() { seen.push_back("secret"); }
    bool saw(const std::string& e) const { return std::find(seen.begin(), seen.end(), e) != seen.end(); }
    // Remote calls are found by the strings given here. The overrides of NetworkCallbacks need no
    // entry, since they are reached as virtual functions.
    static void bind(engine::TypeBuilder<Listener>& t) {
        t.method("RPCChat", &Listener::RPCChat).method("Paint", &Listener::Paint).method("Secret", &Listener::Secret);
    }
};

void registerTestTypes(engine::TypeRegistry& r) {
    registerNetworkTypes(r);
    engine::registerType<Listener>(r, "Listener");
}

// One player: a world of its own with its own networking service, set up to reach the test's
// server but not yet connected. net points to what netOf() returns for the world and must not be
// used after it.
struct Player {
    std::unique_ptr<engine::World> world;
    Listener* listener = nullptr;
    NetworkService* net = nullptr;
    Player(const std::string& nick, uint16_t port, const Key& serverKey) {
        engine::WorldConfig config;
        config.modules = {registerTestTypes};
        world = std::make_unique<engine::World>(std::move(config));
        // Both scenes hold a Chat with the same fixed view id, so a call sent on one player's Chat
        // has its counterpart in the other player's world, whichever of the two scenes is loaded.
        for (const char* scene : {"Lobby", "MultiplayerMode"})
            world->addSceneBuilder(scene, [](engine::World& w) {
                auto& chat = w.createObject("Chat");
                chat.addComponent<NetworkView>().viewId = 5;
                chat.addComponent<Listener>();
            });
        world->loadSceneNow("Lobby");
        net = &netOf(*world);
        net->settings().override_ = ServerAddress{"127.0.0.1", port};
        net->settings().serverKey = serverKey;
        net->setNickname(nick);
        // The latecomer test rests on this: Bob starts in "Lobby" and reaches the room's scene
        // without calling loadLevel himself.
        net->automaticallySyncScene = true;
    }
    // Looks the object up on each call instead of keeping a reference, because loading another
    // scene builds another Chat. The result of find() is dereferenced unchecked, so the scene must
    // have a Chat by then.
    Listener& chat() { return *world->find("Chat")->getComponent<Listener>(); }
};

class WorldNetwork : public ::testing::Test {
protected:
    // Port 0 lets the system pick a free port, which add() then reads from server.port(). Members
    // are destroyed in reverse order, so with the server declared before the players it outlives
    // their worlds.
    ServerThread server{[] {
        ServerOptions o;
        o.port = 0;
        o.logLevel = 0;
        o.refuseWhenBusy = false; // a busy test machine is not the server's load
        return o;
    }()};
    // Held by pointer so that the Player& handed out for Ann stays valid when adding Bob makes the
    // vector grow.
    std::vector<std::unique_ptr<Player>> players;
    Player& add(const std::string& nick) {
        players.push_back(std::make_unique<Player>(nick, server.port(), server.publicKey()));
        return *players.back();
    }
    // The default is only a backstop for a busy machine.
    bool until(const std::function<bool()>& done, double seconds = 60) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        // The condition is tested before the clock, so one that already holds returns without
        // running a frame, and one that came true in the last round still counts.
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            // Every world advances in every round, since a message needs both its sender and its
            // receiver to run. The step is a fixed 1/60 s of world time against a sleep of 2 ms,
            // so world time can run ahead of the clock.
            for (auto& p : players) p->world->frame(1.0 / 60);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    // Connects and waits before asking for the room, so a test gets a player who is already
    // seated. The checks are EXPECT because ASSERT needs a function that returns void; after a
    // failure the player is returned all the same.
    Player& inRoom(const std::string& nick) {
        Player& p = add(nick);
        p.net->connectUsingSettings();
        EXPECT_TRUE(until([&] { return p.net->isConnected(); }));
        // The first caller makes the room and later ones find it by name, which is why Ann logs
        // "created" and Bob does not. Up to 6 players fit, and the time to live is 2000 ms.
        p.net->joinOrCreateRoom("Room", {6, 2000, true, true});
        EXPECT_TRUE(until([&] { return p.net->inRoom(); }));
        return p;
    }
};

} // namespace

TEST_F(WorldNetwork, CallbacksReachScriptsAndRemoteCallsRunByNameWithTypedArguments) {
    Player& a = inRoom("Ann");
    EXPECT_TRUE(a.chat().saw("connected"));
    EXPECT_TRUE(a.chat().saw("created"));
    Player& b = inRoom("Bob");
    ASSERT_TRUE(until([&] { return a.chat().saw("entered Bob"); }));
    EXPECT_FALSE(b.chat().saw("created"));

    NetworkView& view = *a.world->find("Chat")->getComponent<NetworkView>();
    // The values carry their own types, so they are spelled to match Paint(int, float, Vec3):
    // int32_t and 0.5f rather than whatever a bare literal would give.
    view.rpc("Paint", RpcTarget::All, false, {int32_t(3), 0.5f, glm::vec3(0, 0, 7)});
    EXPECT_TRUE(a.chat().saw("paint 3 0.500000 7.000000")); // the sender runs it at once
    ASSERT_TRUE(until([&] { return b.chat().saw("paint 3 0.500000 7.000000"); }));
    view.rpc("Paint", RpcTarget::Others, false, {int32_t(4), 1.f, glm::vec3(0)});
    ASSERT_TRUE(until([&] { return b.chat().saw("paint 4 1.000000 0.000000"); }));
    // Needs no wait of its own: a sender runs its own calls at once, so this one would have been
    // logged already.
    EXPECT_FALSE(a.chat().saw("paint 4 1.000000 0.000000"));

    // The update comes back to the player who set the property as well, so both logs must show it.
    a.net->setLocalPlayerProperties({{"IsPlayerReady", true}});
    ASSERT_TRUE(until([&] { return b.chat().saw("props Ann") && a.chat().saw("props Ann"); }));
    // Ann made the room and was its master. Her leaving must tell Bob two things, that she left
    // and that he is master now; the order of the two is not checked.
    a.net->disconnect();
    ASSERT_TRUE(until([&] { return b.chat().saw("left Ann") && b.chat().saw("master Bob"); }));
    EXPECT_TRUE(b.net->isMasterClient());
}

TEST_F(WorldNetwork, RemoteCallsThatDoNotFitAreCountedAndDroppedNeverGameData) {
    Player& a = inRoom("Ann");
    Player& b = inRoom("Bob");
    NetworkView& view = *a.world->find("Chat")->getComponent<NetworkView>();
    // Sent to the others only, so the sender's own copy never runs them.
    view.rpc("RPCChat", RpcTarget::Others, false, {int32_t(1), int32_t(2)});
    // The three misfits differ: numbers where strings belong, one argument too few, and a string
    // in the place of a float. The fourth call fits and is sent last, so once Bob has run it the
    // three before it have been dealt with and the count can be read without waiting.
    view.rpc("RPCChat", RpcTarget::Others, false, {std::string("Ann")});
    view.rpc("Paint", RpcTarget::Others, false, {int32_t(1), std::string("much"), glm::vec3(0)});
    view.rpc("RPCChat", RpcTarget::Others, false, {std::string("Ann"), std::string("fits")});
    ASSERT_TRUE(until([&] { return b.chat().saw("Ann : fits"); }));
    EXPECT_EQ(b.net->badMessages(), 3u);
    // A dropped call shows up only in the service's count; the world must not report it as an
    // error in its data.
    EXPECT_EQ(b.world->takeDataError(), "");

    // With the game's vocabulary, only the calls it lists for the type run.
    struct GameVocabulary {
        // The vocabulary is shared by the whole process, not held by one world. The destructor
        // resets it even when a failed ASSERT returns early, so later tests do not inherit the
        // restriction.
        GameVocabulary() {
            setGameVocabulary(std::make_shared<const Vocabulary>(
                Vocabulary{{{"Listener", "RPCChat", {NetValue::String, NetValue::String}}}, {}, {}}));
        }
        ~GameVocabulary() { setGameVocabulary(nullptr); }
    } vocabulary;
    // Again the call that must be dropped goes first and one that fits follows as a marker. The
    // count rises from 3 to 4.
    view.rpc("Secret", RpcTarget::Others, false, {});
    view.rpc("RPCChat", RpcTarget::Others, false, {std::string("Ann"), std::string("again")});
    ASSERT_TRUE(until([&] { return b.chat().saw("Ann : again"); }));
    EXPECT_FALSE(b.chat().saw("secret"));
    EXPECT_EQ(b.net->badMessages(), 4u);
}

TEST_F(WorldNetwork, ALatecomerLoadsTheRoomSceneThenGetsObjectsAndTheChatInOrder) {
    Player& a = inRoom("Ann");
    a.net->loadLevel("MultiplayerMode");
    until([&] { return a.world->sceneName() == "MultiplayerMode"; });
    // The copies are found by the last part of the path with "(Clone)" added: "Netlyn
    // Vehicles/Car3" becomes "Car3(Clone)".
    engine::SceneObject* car = a.net->instantiate("Netlyn Vehicles/Car3", engine::Vec3(1, 2, 3), engine::Quat(1, 0, 0, 0));
    ASSERT_NE(car, nullptr);
    car->addComponent<Listener>();
    NetworkView& chat = *a.world->find("Chat")->getComponent<NetworkView>();
    // Bob is not in the room yet. The true asks for the calls to be kept for those who join later;
    // the other tests pass false.
    for (int i = 1; i <= 10; ++i) chat.rpc("RPCChat", RpcTarget::All, true, {std::string("Ann"), std::to_string(i)});

    Player& b = inRoom("Bob");
    // Being in the room comes before having its scene, so the conditions build on each other:
    // chat() dereferences the Chat it finds and may be called only after find() has returned one.
    ASSERT_TRUE(until([&] { return b.world->sceneName() == "MultiplayerMode" && b.world->find("Chat") && b.chat().saw("Ann : 10"); }));
    std::vector<std::string> lines;
    // Only chat lines are picked out, since callbacks such as "joined" share the log. Ten lines
    // starting with "Ann : 1" mean that none was lost or delivered twice.
    for (auto& s : b.chat().seen)
        if (s.rfind("Ann : ", 0) == 0) lines.push_back(s);
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines.front(), "Ann : 1");
    engine::SceneObject* copy = b.world->find("Car3(Clone)");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->position(), engine::Vec3(1, 2, 3));
    NetworkView* v = copy->getComponent<NetworkView>();
    EXPECT_EQ(v->viewId, car->getComponent<NetworkView>()->viewId);
    EXPECT_FALSE(v->isMine());
    EXPECT_EQ(v->ownerNickname(), "Ann");

    // Only the controller removes it, and another player's own car cannot be taken over.
    EXPECT_FALSE(b.net->destroy(*copy));
    // Asking for another player's car changes nothing, so isMine() stays false and destroy() goes
    // on refusing.
    v->transferOwnershipToLocal();
    EXPECT_FALSE(v->isMine());
    EXPECT_FALSE(b.net->destroy(*copy));
    // A room object can: once Bob takes it over, his removal goes everywhere.
    ASSERT_NE(a.net->instantiateRoomObject("Pickup", engine::Vec3(0), engine::Quat(1, 0, 0, 0)), nullptr);
    ASSERT_TRUE(until([&] { return b.world->find("Pickup(Clone)") != nullptr; }));
    engine::SceneObject* pickup = b.world->find("Pickup(Clone)");
    pickup->getComponent<NetworkView>()->transferOwnershipToLocal();
    EXPECT_TRUE(pickup->getComponent<NetworkView>()->isMine());
    // Bob's own copy changes hands at once, while Ann's learns of it by message, hence the wait.
    // It also makes sure she knows the new owner before the removal is sent.
    ASSERT_TRUE(until([&] { return !a.world->find("Pickup(Clone)")->getComponent<NetworkView>()->isMine(); }));
    EXPECT_TRUE(b.net->destroy(*pickup));
    ASSERT_TRUE(until([&] { return a.world->find("Pickup(Clone)") == nullptr; }));
}

TEST_F(WorldNetwork, StreamedMotionIsSmoothOnTheOtherCopy) {
    Player& a = inRoom("Ann");
    Player& b = inRoom("Bob");
    engine::SceneObject* car = a.net->instantiate("Car", engine::Vec3(0), engine::Quat(1, 0, 0, 0));
    car->addComponent<NetworkTransformSync>();
    ASSERT_TRUE(until([&] { return b.world->find("Car(Clone)") != nullptr; }));
    // Added by hand on each side, and on Bob's only once his copy exists.
    b.world->find("Car(Clone)")->addComponent<NetworkTransformSync>();
    // Ann drives along x at 10 m/s; Bob's copy follows without standing still between updates.
    float x = 0;
    std::vector<float> seen;
    for (int frame = 0; frame < 120; ++frame) {
        // 10 m/s over 60 frames a second is about 0.167 m a frame, so 120 frames cover 20 m.
        x += 10.f / 60;
        car->setPosition(engine::Vec3(x, 0, 0));
        // Steps the worlds itself rather than through until(), so that each position set gets
        // exactly one frame. The 16 ms sleep keeps world time close to real time, which the rate
        // of updates depends on.
        for (auto& p : players) p->world->frame(1.0 / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
        seen.push_back(b.world->find("Car(Clone)")->position().x);
    }
    int stills = 0;
    // Compares frames 60 to 119 only, 59 pairs, leaving the first second for the copy to start
    // moving. Bare updates at 20 a second would leave about 39 of those pairs equal.
    for (size_t i = 61; i < seen.size(); ++i) stills += seen[i] == seen[i - 1];
    EXPECT_GT(seen.back(), 5.f);
    EXPECT_LT(stills, 10); // updates come 20 a second; without smoothing two frames in three stand still
}

TEST(SnapshotBuffer, InterpolatesBehindAndCarriesOnBrieflyAfterLoss) {
    SnapshotBuffer b;
    EXPECT_FALSE(b.sample(0));
    // Five poses 0.05 s apart with x from 0 to 4, which is a speed of 20 a second. At 0.40 the
    // time shown is 0.30, 0.1 s past the newest pose, so x is 4 + 2 = 6; at 2.00 the 0.25 s limit
    // gives 4 + 5 = 9.
    for (int i = 0; i <= 4; ++i) b.add(i * 0.05, Pose{glm::vec3(float(i), 0, 0), glm::quat(1, 0, 0, 0)});
    struct Case { double now; float x; } cases[] = {
        {0.0, 0.f},      // before the delay has passed: the first pose
        {0.175, 1.5f},   // shown 0.1 s behind, halfway between two updates
        {0.25, 3.f},
        {0.30, 4.f},     // the newest update exactly
        {0.40, 6.f},     // no update since: carried on at the last speed
        {2.00, 9.f},     // ... for 0.25 s at most, then held
    };
    for (const Case& c : cases) EXPECT_NEAR(b.sample(c.now)->position.x, c.x, 1e-4) << c.now;
}

TEST(NetworkService, StartsTheServerItselfWhenNothingAnswersOnThisMachine) {
    // A port nobody listens on: the first player hosts, the second joins him; both take the
    // host key pair from the same file.
    const testsupport::TempDir keyDir("host-key");
    const auto hostKey = keyDir / "host.key";
    uint16_t port = 0;
    {
        // The probe is given a free port by the system and releases it at the end of this block,
        // which leaves a port number that was just free.
        ServerOptions o;
        o.port = 0;
        RoomServer probe(o);
        probe.start();
        port = probe.port();
    }
    engine::World host, guest;
    auto setUp = [&](engine::World& w, const char* nick) -> NetworkService& {
        NetworkService& n = netOf(w);
        n.settings().override_ = ServerAddress{"127.0.0.1", port};
        n.settings().hostKeyFile = hostKey;
        n.setNickname(nick);
        n.connectUsingSettings();
        return n;
    };
    // The order matters: connectUsingSettings() runs inside setUp, so the host has found nobody
    // and started the server before the guest looks for one.
    NetworkService& h = setUp(host, "Host");
    NetworkService& g = setUp(guest, "Guest");
    EXPECT_TRUE(h.hostsServer());
    EXPECT_FALSE(g.hostsServer());
    for (int i = 0; i < 500 && !(h.isConnected() && g.isConnected()); ++i) {
        host.frame(0.01);
        guest.frame(0.01);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(h.isConnected());
    EXPECT_TRUE(g.isConnected());
}

TEST(NetworkSettings, FileIsCheckedAndTheCommandLineOverridesEveryRegion) {
    EXPECT_EQ(parseServerAddress("10.0.0.2:9000").port, 9000);
    EXPECT_THROW(parseServerAddress("nohost"), std::invalid_argument);
    EXPECT_THROW(parseServerAddress("h:0"), std::invalid_argument);
    // 70000 does not fit in the 16 bits of a port and must be refused, not cut down to 4464.
    EXPECT_THROW(parseServerAddress("h:70000"), std::invalid_argument);
    const NetworkSettings shipped = loadNetworkSettings(std::filesystem::path(CARCITY_ASSETS) / "data" / "network.json");
    EXPECT_EQ(shipped.addressOf("us").text(), "127.0.0.1:7777");
    EXPECT_EQ(shipped.gameVersion, "100");
    NetworkSettings s = shipped;
    // Set on a copy and then asked for "eu", to show that the override wins whatever region is
    // named.
    s.override_ = ServerAddress{"127.0.0.5", 1234};
    EXPECT_EQ(s.addressOf("eu").text(), "127.0.0.5:1234");
    const auto bad = std::filesystem::temp_directory_path() / "carcity-bad-network.json";
    // The temporary stream is closed at the end of this statement, so the text is in the file
    // before it is loaded.
    std::ofstream(bad) << R"({"format": 1, "values": {"regions": {"mars": "127.0.0.1:1"}}})";
    try {
        loadNetworkSettings(bad);
        // Reached only if nothing was thrown. ADD_FAILURE records the failure and carries on, so
        // the file is still removed below.
        ADD_FAILURE() << "an unknown region was accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("unknown region code \"mars\""), std::string::npos) << e.what();
    }
    std::filesystem::remove(bad);
}
