#pragma once
// The command line of the carcity executable.
#include "app/runtime/game_world.h"
#include "platform/driver/driver.h"
#include "platform/network/network_settings.h"

#include <optional>
#include <string>
#include <vector>

namespace app {

struct LaunchOptions {
    bool headless = false;
    bool help = false;
    bool version = false;
    runtime::GameOptions game;
    bool profileGiven = false; // --profile was on the command line
    double fps = 60;
    std::optional<std::string> script; // a file, or "-" for standard input
    // The window's size and mode; headless, the screen size the game sees.
    int width = 1280, height = 720;
    bool fullscreen = false;
    // Window only: the most frames per second it draws (0: no cap), and the picture it takes
    // after the script (or when the player closes the window).
    double fpsCap = 0;
    std::optional<std::string> screenshot;
    // A CSV file of the player's car, one row per physics step, across restarts.
    std::optional<std::string> telemetry;
    // --server HOST:PORT in place of every region's address; --pace of headless frames.
    std::optional<network::ServerAddress> server;
    std::optional<network::Key> serverKey;
    driver::DriverOptions::Pace pace = driver::DriverOptions::Pace::Auto;
    // Window only: the 3D scene's share of the window's resolution; 0 chooses by the renderer.
    float renderScale = 0;
    // --record FILE writes the run's replay; --replay FILE plays one back (headless: checks it);
    // --record-on-error DIR keeps the replay of a run that fails or crashes there.
    std::optional<std::string> record, replay, recordOnError;
};

// Applies the network options to a world of this launch (each world `restart` makes, too).
void applyNetworkOptions(const LaunchOptions& options, engine::World& world);

// Throws std::invalid_argument naming the flag or value that is wrong. `--profile` defaults
// to the player's profile file; `--profile :memory:` keeps nothing. Without `--headless` the
// game opens its window, and a `--script` then runs in the window.
LaunchOptions parseLaunchOptions(const std::vector<std::string>& args);

extern const char* const kUsage;

} // namespace app
