// carcity: the game. Headless, it obeys a driver script; the window build comes later, and
// until then a machine without a display plays the demo script headless.
#include "app/carcity/launch_options.h"
#include "platform/driver/driver.h"
#include "platform/runtime/game_session.h"

#include <cstdlib>
#include <fstream>
#include <iostream>

namespace {

constexpr int kUsageError = 2;

bool hasDisplay() {
    for (const char* var : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* v = std::getenv(var); v && *v) return true;
    return false;
}

int play(const app::LaunchOptions& options, std::istream& script) {
    std::optional<runtime::GameSession> session;
    try {
        session.emplace(options.game);
    } catch (const std::exception& e) {
        std::cerr << "carcity: cannot start the game: " << e.what() << std::endl;
        return kUsageError;
    }
    driver::DriverOptions driverOptions;
    driverOptions.fps = options.fps;
    driverOptions.restart = [&]() -> engine::World& { return session->relaunch(); };
    const int status = driver::runScript(session->world(), script, std::cout, driverOptions);
    session->shutdown();
    return status;
}

} // namespace

int main(int argc, char** argv) {
    app::LaunchOptions options;
    try {
        options = app::parseLaunchOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::invalid_argument& e) {
        std::cerr << "carcity: " << e.what() << "\n" << app::kUsage;
        return kUsageError;
    }
    if (options.help) {
        std::cout << app::kUsage;
        return 0;
    }
    if (!options.headless) {
        if (hasDisplay()) {
            std::cerr << "carcity: the game window is not available in this build yet; run it headless with "
                         "--headless --script FILE (for example " CARCITY_DEMO_SCRIPT ")\n";
            return kUsageError;
        }
        std::cerr << "carcity: no display; playing " CARCITY_DEMO_SCRIPT " headless\n";
        options.script = CARCITY_DEMO_SCRIPT;
    }
    if (*options.script == "-") return play(options, std::cin);
    std::ifstream file(*options.script);
    if (!file) {
        std::cerr << "carcity: cannot read the script " << *options.script << std::endl;
        return kUsageError;
    }
    return play(options, file);
}
