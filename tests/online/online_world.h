#pragma once
// Players of the online mode in one process: each a game World on the real assets with its own
// memory profile, all on one room server on a free loopback port. Frames advance every player
// together, as devices in one room would.
#include "app/runtime/game_world.h"
#include "game/online/get_car_controller_netlyn.h"
#include "game/online/lobby_main_panel.h"
#include "game/online/online_vocabulary.h"
#include "platform/network/network_service.h"
#include "platform/ui/ui.h"
#include "platform/vehicle/vehicle.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace onlinetest {

inline constexpr double kFrame = 1.0 / 60;

struct Player {
    std::unique_ptr<engine::World> world;
    network::NetworkService* net = nullptr;

    Player(const std::string& name, int car, uint16_t port, const network::Key& serverKey) {
        runtime::GameOptions options;
        options.assetsDir = CARCITY_ASSETS_DIR;
        world = runtime::createGameWorld(options);
        net = &network::netOf(*world);
        net->settings().override_ = network::ServerAddress{"127.0.0.1", port};
        net->settings().serverKey = serverKey;
        prefs().setString("UserName", name);
        prefs().setInt("CurrentCar", car);
        prefs().setInt("MoneyDolar", 1000);
        prefs().setInt("RocketGame", 25);
    }
    store::ProfileStore& prefs() { return world->prefs(); }
    // An active object by name, or "Name/Child/..." below the first active object of that name.
    engine::SceneObject* find(const std::string& path) const {
        const size_t slash = path.find('/');
        engine::SceneObject* o = world->find(path.substr(0, slash));
        if (!o || slash == std::string::npos) return o;
        engine::SceneObject* c = o->findChild(path.substr(slash + 1));
        return c && c->activeInHierarchy() ? c : nullptr;
    }
    engine::Button& button(const std::string& name) const {
        engine::SceneObject* o = find(name);
        if (!o || !o->getComponent<engine::Button>()) throw std::runtime_error("no button " + name);
        return *o->getComponent<engine::Button>();
    }
    game::LobbyMainPanel& lobby() const { return *world->findComponent<game::LobbyMainPanel>(); }
    // This player's own networked car, and the copy of another player's.
    game::GetCarControllerNetlyn* carOf(int playerNumber) const {
        for (auto* c : world->findComponents<game::GetCarControllerNetlyn>())
            if (auto* v = c->object().getComponent<network::NetworkView>(); v && v->controller == playerNumber) return c;
        return nullptr;
    }
    game::GetCarControllerNetlyn* ownCar() const { return carOf(net->localNumber()); }
};

class OnlineRoom : public ::testing::Test {
protected:
    network::ServerThread server{[] {
        network::ServerOptions o;
        o.port = 0;
        o.logLevel = 0;
        o.vocabulary = game::online::vocabulary(); // as carcity-server checks
        o.refuseWhenBusy = false;                    // the sanitizers' slow turns are not load
        return o;
    }()};
    std::vector<std::unique_ptr<Player>> players;

    Player& add(const std::string& name, int car = 0) {
        players.push_back(std::make_unique<Player>(name, car, server.port(), server.publicKey()));
        return *players.back();
    }
    void frame() {
        for (auto& p : players) p->world->frame(kFrame);
    }
    // Frames every player until `done`; false after `seconds` of wall time, a backstop for a
    // busy machine rather than a bound.
    bool until(const std::function<bool()>& done, double seconds = 60) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    void settle(double seconds) { until([] { return false; }, seconds); }

    // A player in the lobby panel, connected.
    Player& inLobby(const std::string& name, int car = 0) {
        Player& p = add(name, car);
        p.world->loadSceneNow("LobbyScene");
        EXPECT_TRUE(until([&] { return p.net->isConnected(); })) << name;
        return p;
    }
    // The host creates "Meet" from the lobby panel, the others join it from the room list, all
    // mark ready and the host starts: everyone ends in the room scene with a car.
    void playTogether(const std::vector<Player*>& team) {
        Player& host = *team.front();
        host.lobby().RoomNameInputField->setText("Meet");
        host.lobby().OnCreateRoomButtonClicked();
        ASSERT_TRUE(until([&] { return host.net->inRoom(); }));
        for (size_t i = 1; i < team.size(); ++i) joinFromList(*team[i], "Meet");
        ASSERT_TRUE(until([&] { return host.net->playerList().size() == team.size(); }));
        for (Player* p : team) {
            ASSERT_TRUE(until([&] { return p->find("Player " + std::to_string(p->net->localNumber())) != nullptr; }));
            frame();
            p->button("Player " + std::to_string(p->net->localNumber()) + "/PlayerReadyButton").click();
        }
        ASSERT_TRUE(until([&] { return host.find("StartGameButton") != nullptr; })) << "the start button shows once all are ready";
        host.button("StartGameButton").click();
        for (Player* p : team) ASSERT_TRUE(until([&] { return p->world->sceneName() == "MultiplayerMode" && p->ownCar(); })) << p->world->sceneName() << " " << p->world->lastSceneError();
        for (Player* p : team) ASSERT_TRUE(until([&] { return p->world->findComponents<game::GetCarControllerNetlyn>().size() == team.size(); }));
        settle(0.3);
    }
    void joinFromList(Player& p, const std::string& room) {
        p.lobby().OnRoomListButtonClicked();
        ASSERT_TRUE(until([&] { return p.find("Room " + room) != nullptr; })) << p.net->nickname() << " sees the room listed";
        frame();
        p.button("Room " + room + "/JoinRoomButton").click();
        ASSERT_TRUE(until([&] { return p.net->inRoom(); }));
    }
};

} // namespace onlinetest
