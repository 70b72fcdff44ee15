#pragma once
// The command line of the carcity executable.
#include "platform/runtime/game_world.h"

#include <optional>
#include <string>
#include <vector>

namespace app {

struct LaunchOptions {
    bool headless = false;
    bool help = false;
    runtime::GameOptions game;
    double fps = 60;
    std::optional<std::string> script; // a file, or "-" for standard input
};

// Throws std::invalid_argument naming the flag or value that is wrong. `--profile` defaults
// to the player's profile file; `--profile :memory:` keeps nothing.
LaunchOptions parseLaunchOptions(const std::vector<std::string>& args);

extern const char* const kUsage;

} // namespace app
