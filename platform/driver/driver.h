#pragma once
// The automation driver: runs a script of commands, one a line, against a running game and
// prints one JSON object a line for every command that answers. The command set is an
// interface (README.md, "The automation driver"): commands are added, never changed.
#include "platform/engine/world.h"

#include <functional>
#include <iosfwd>
#include <string>

namespace driver {

// Exit status of a run that met an error (bad command, bad address, failing call).
inline constexpr int kScriptFailed = 2;

struct DriverOptions {
    double fps = 60; // frames per second of game time for `frames`, `wait` and `await`
    // Relaunches the game for `restart`: shuts the running world down, starts a new one on the
    // same profile at the first scene and returns it. Unset: `restart` is an error.
    std::function<engine::World&()> restart;
    // Set by the game window (window_commands.cpp). frameShown runs after every frame the script
    // advances: the window draws it and handles its events, and says false once the player has
    // closed it (the script then ends as at `quit`). screenshot writes what the window shows to
    // a PNG file for `screenshot PATH`. Headless both are unset: frames are not drawn and
    // `screenshot` is an error.
    std::function<bool(engine::World&)> frameShown;
    std::function<void(engine::World&, const std::string& path)> screenshot;
    // Headless frames run as fast as they can, except while the game is on the network, when
    // they keep to the wall clock so the server and the other players see the same time pass.
    enum class Pace { Auto, Fast, Real };
    Pace pace = Pace::Auto;
};

// Runs the script to its end or to `quit` (status 0), or to its first error (kScriptFailed,
// after printing {"error": ..., "line": N}). Reads line by line, so a pipe can feed it live.
int runScript(engine::World& world, std::istream& in, std::ostream& out, const DriverOptions& options = {});

} // namespace driver
