// A frame of the room scene with six cars (the player's own and five remote copies moved by
// their owners' streams) against a frame of the first single-player city, in the same run.
// Six game worlds meet on a room server in this process; only the first one's frame is timed.
#include "app/runtime/game_world.h"
#include "game/online/get_car_controller_netlyn.h"
#include "platform/network/network_service.h"
#include "platform/vehicle/vehicle.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// Times one frame of a city scene with a single player, and one frame of a room scene in which six
// worlds are connected to a server running in this process. All worlds are stepped by hand on the
// benchmark's thread, so a connection or a scene change only progresses while frames are being
// run. The room is therefore filled by stepping every world until a condition holds, and the timed
// loop goes on stepping the other five with the clock paused.
constexpr double kFrame = 1.0 / 60;
constexpr int kPlayers = 6;

std::unique_ptr<engine::World> newWorld() {
    runtime::GameOptions options;
    options.assetsDir = CARCITY_ASSETS_DIR;
    return runtime::createGameWorld(options);
}

void BM_CityFrame(benchmark::State& state) {
    auto world = newWorld();
    world->prefs().setFloat("FuelCapacity", 100);
    world->loadSceneNow("FreeCityMode1");
    // Two seconds of game time, so that loading and settling are over before timing starts.
    world->frames(120, kFrame);
    for (auto _ : state) world->frame(kFrame);
}
BENCHMARK(BM_CityFrame)->Unit(benchmark::kMicrosecond);

void BM_RoomFrameSixCars(benchmark::State& state) {
    network::ServerOptions options;
    // The port actually in use is asked from the server when the worlds are pointed at it.
    options.port = 0;
    options.logLevel = 0;
    network::ServerThread server(options);
    // Declared after the server, so the worlds are destroyed while it is still there.
    std::vector<std::unique_ptr<engine::World>> worlds;
    auto frameAll = [&] {
        for (auto& w : worlds) w->frame(kFrame);
    };
    // Steps all worlds, not just the newest, so those already in the room keep up their
    // connections. Throws after 20 seconds.
    auto until = [&](auto done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) throw std::runtime_error("the room did not fill");
            frameAll();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    for (int i = 0; i < kPlayers; ++i) {
        worlds.push_back(newWorld());
        engine::World& w = *worlds.back();
        w.prefs().setString("UserName", "Player" + std::to_string(i + 1));
        w.prefs().setInt("CurrentCar", i);
        auto& net = network::netOf(w);
        net.settings().override_ = network::ServerAddress{"127.0.0.1", server.port()};
        net.settings().serverKey = server.publicKey();
        net.automaticallySyncScene = true;
        w.loadSceneNow("LobbyScene");
        until([&] { return net.isConnected(); });
        // The first world creates the room and the later ones find it, since each is inside before
        // the next begins.
        net.joinOrCreateRoom("Bench", {kPlayers, 10000, true, true});
        until([&] { return net.inRoom(); });
        // Only the first world loads the level; the others follow through the scene syncing
        // switched on above.
        if (i == 0) net.loadLevel("MultiplayerMode");
    }
    // A world is ready when it shows the scene and holds all six cars, its own and the five
    // copies.
    until([&] {
        for (auto& w : worlds)
            if (w->sceneName() != "MultiplayerMode" || w->findComponents<game::GetCarControllerNetlyn>().size() != kPlayers) return false;
        return true;
    });
    // Everyone drives, so every remote copy keeps moving.
    for (auto& w : worlds)
        if (auto* car = vehicle::settingsOf(*w).activePlayerVehicle()) car->drive(0.6f, 0.3f, false, false);
    for (int i = 0; i < 120; ++i) frameAll();

    engine::World& timed = *worlds.front();
    for (auto _ : state) {
        // The other worlds must advance too, or their cars would send nothing new, but their
        // frames are not part of the result.
        state.PauseTiming();
        for (size_t i = 1; i < worlds.size(); ++i) worlds[i]->frame(kFrame);
        state.ResumeTiming();
        timed.frame(kFrame);
    }
    state.counters["cars"] = double(timed.findComponents<game::GetCarControllerNetlyn>().size());
}
BENCHMARK(BM_RoomFrameSixCars)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
