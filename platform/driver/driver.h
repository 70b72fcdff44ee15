#pragma once
// The automation driver: runs a script of commands, one a line, against a running game and
// prints one JSON object a line for every command that answers. The command set is an
// interface (README.md, "The automation driver"): commands are added, never changed.
#include "platform/engine/world.h"

#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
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
    // Sees each line that changes the game (not the keys, axes and touches, which the world's
    // input reports itself), just before it runs: what a replay of the run repeats.
    std::function<void(const std::string& line)> lineRuns;
    // `replay FILE [SECONDS]`: writes the run's replay so far, shown from SECONDS before its end.
    // Unset: `replay` is an error.
    std::function<void(const std::string& path, std::optional<double> lastSeconds)> saveReplay;
};

// Whether a line of this command changes the game (and so is part of a replay).
bool changesGame(const std::string& command);

class Interpreter;

// Runs lines one at a time against a world, as a script would: a replay repeats a recorded
// run's lines with it at the frames they ran.
class LineRunner {
public:
    LineRunner(engine::World& world, std::ostream& out, const DriverOptions& options);
    ~LineRunner();
    // Throws what the line throws in a script.
    void run(const std::string& line);
    // The world the lines now work on (`restart` replaces it).
    engine::World& world();

private:
    std::unique_ptr<Interpreter> interpreter_;
};

// Runs the script to its end or to `quit` (status 0), or to its first error (kScriptFailed,
// after printing {"error": ..., "line": N}). Reads line by line, so a pipe can feed it live.
int runScript(engine::World& world, std::istream& in, std::ostream& out, const DriverOptions& options = {});

} // namespace driver
