// carcity: the game. In its window the player plays, or a driver script runs and is drawn;
// headless it obeys a driver script, and a machine without a display plays the demo headless.
#include "app/carcity/launch_options.h"
#include "app/carcity/replay_run.h"
#include "app/carcity/run_telemetry.h"
#include "app/carcity/window_loader.h"
#include "platform/driver/driver.h"
#include "app/runtime/game_session.h"
#include "app/runtime/install_layout.h"
#include "carcity/version.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>

namespace {

constexpr int kUsageError = 2;

} // namespace

namespace app {

// A folder of the run's own, removed when the run ends.
class ScratchDir {
public:
    // Throws std::runtime_error when no folder can be made.
    explicit ScratchDir(const std::string& label) {
        std::string pattern = (tempRoot() / ("carcity-" + label + "-XXXXXX")).string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a scratch folder in " + tempRoot().string() + " (set TMPDIR to a writable folder)");
        path_ = pattern;
    }
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    // $TMPDIR when it names a folder; a TMPDIR that does not exist is a setting gone stale, not a
    // reason to stop, so /tmp serves then.
    static std::filesystem::path tempRoot() {
        std::error_code ec;
        const std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
        if (!ec && std::filesystem::is_directory(dir, ec)) return dir;
        return "/tmp";
    }

    std::filesystem::path path_;
};

} // namespace app

namespace {

// The demo road: an installed game's copy, else the source tree's.
std::string demoScript() {
    if (const auto installed = runtime::installedDataDir()) {
        const std::filesystem::path script = *installed / "examples" / "garage_road.txt";
        std::error_code ec;
        if (std::filesystem::is_regular_file(script, ec)) return script.string();
    }
    return CARCITY_DEMO_SCRIPT;
}

bool hasDisplay() {
    for (const char* var : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* v = std::getenv(var); v && *v) return true;
    return false;
}

int play(const app::LaunchOptions& options, std::istream& script) {
    std::optional<app::RunTelemetry> telemetry;
    std::optional<app::RunRecording> recording;
    std::optional<runtime::GameSession> session;
    try {
        telemetry.emplace(options.telemetry);
        recording.emplace(options);
        runtime::GameOptions game = options.game;
        game.prepare = [&](engine::World& w) { recording->attach(w); };
        session.emplace(game);
    } catch (const std::exception& e) {
        std::cerr << "carcity: cannot start the game: " << e.what() << std::endl;
        return kUsageError;
    }
    // Headless, --width/--height/--fullscreen are the screen the game sees.
    auto screen = [&](engine::World& w) -> engine::World& {
        w.services().screenWidth = options.width;
        w.services().screenHeight = options.height;
        w.services().fullScreen = options.fullscreen;
        app::applyNetworkOptions(options, w);
        return w;
    };
    telemetry->attach(screen(session->world()));
    driver::DriverOptions driverOptions;
    driverOptions.fps = options.fps;
    driverOptions.pace = options.pace;
    driverOptions.restart = [&]() -> engine::World& {
        recording->detach();
        return telemetry->attach(screen(session->relaunch()));
    };
    recording->hook(driverOptions);
    const int status = driver::runScript(session->world(), script, recording->printed(), driverOptions);
    recording->finish(status);
    recording->detach();
    session->shutdown();
    return status;
}

} // namespace

int main(int argc, char** argv) {
    std::optional<app::ScratchDir> demoProfile;
    app::LaunchOptions options;
    try {
        options = app::parseLaunchOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::invalid_argument& e) {
        std::cerr << "carcity: " << e.what() << "\nRun \"carcity --help\" for the options." << std::endl;
        return kUsageError;
    }
    if (options.help) {
        std::cout << app::kUsage;
        return 0;
    }
    if (options.version) {
        std::cout << "carcity " << carcity::kVersion << " (game version " << carcity::kGameVersion << ")" << std::endl;
        return 0;
    }
    const bool windowed = !options.headless && hasDisplay();
    if (options.replay) return windowed ? app::playInLoadedWindow(options, nullptr) : app::replayHeadless(options);
    if (!options.headless && !windowed) {
        // Without a display the game still runs: the script given, or the demo road. The road
        // plays a new player's first visit, so it gets a fresh profile of its own unless one is
        // named; the player's own profile is never touched by it.
        if (!options.script) {
            options.script = demoScript();
            if (!options.profileGiven) {
                try {
                    demoProfile.emplace("demo");
                    options.game.profilePath = demoProfile->path() / "profile.db";
                } catch (const std::runtime_error& e) {
                    // The demo plays on all the same; it keeps nothing.
                    std::cerr << "carcity: " << e.what() << "; the demo keeps no profile" << std::endl;
                    options.game.profilePath.reset();
                }
            }
        }
        std::cerr << "carcity: no display; playing " << *options.script << " headless"
                  << (options.screenshot ? " (no window, so no --screenshot)" : "") << "\n";
    }
    if (windowed && !options.script) return app::playInLoadedWindow(options, nullptr);
    if (*options.script == "-") return windowed ? app::playInLoadedWindow(options, &std::cin) : play(options, std::cin);
    std::error_code ec;
    if (std::filesystem::is_directory(*options.script, ec)) {
        std::cerr << "carcity: the script " << *options.script << " is a folder, not a file" << std::endl;
        return kUsageError;
    }
    std::ifstream file(*options.script);
    if (!file) {
        std::cerr << "carcity: cannot read the script " << *options.script << std::endl;
        return kUsageError;
    }
    return windowed ? app::playInLoadedWindow(options, &file) : play(options, file);
}
