#pragma once
// The driver's command interpreter: one member per command, grouped by what they touch
// (session_commands.cpp, object_commands.cpp, device_commands.cpp, service_commands.cpp).
#include "platform/driver/driver.h"
#include "platform/driver/script_line.h"

#include <chrono>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace driver {

using Args = std::vector<Word>;

class Interpreter {
public:
    Interpreter(engine::World& world, std::ostream& out, const DriverOptions& options);
    // Runs one line; throws DriverError (or any std::exception) when it fails.
    void runLine(const std::string& line);
    bool quitting() const { return quit_; }
    engine::World& currentWorld() { return *world_; }

private:
    struct Command {
        const char* name;
        void (Interpreter::*run)(const Args&);
        const char* usage;
        size_t minArgs, maxArgs;
    };
    static const std::vector<Command>& commands();
    void answer(engine::Json j);
    engine::World& world() { return *world_; }
    double frameSeconds() const { return 1.0 / options_.fps; }
    void advance(long long frames);

    // session_commands.cpp
    void load(const Args&);
    void scene(const Args&);
    void restart(const Args&);
    void quit(const Args&);
    void frames(const Args&);
    void wait(const Args&);
    void await(const Args&);
    // object_commands.cpp
    void call(const Args&);
    void click(const Args&);
    void type(const Args&);
    void get(const Args&);
    void set(const Args&);
    void tagged(const Args&);
    // device_commands.cpp
    void pref(const Args&);
    void key(const Args&);
    void axis(const Args&);
    void touch(const Args&);
    void internet(const Args&);
    void status(const Args&);
    void log(const Args&);
    // window_commands.cpp
    void screenshot(const Args&);
    // Hands a finished frame to the window; false once the player has closed it.
    bool showFrame();
    // service_commands.cpp
    void ad(const Args&);
    void calendar(const Args&);
    // replay_command.cpp
    void replay(const Args&);
    // net_commands.cpp
    void net(const Args&);
    void until(const Args&);
    void awaitNet(const Args&);
    void awaitPlayers(const Args&);
    void awaitProp(const Args&);
    void awaitRoom(const Args&);
    void awaitUntil(const std::function<bool()>& done, double limit, const std::function<std::string()>& why);
    // Waits out the rest of a frame's wall-clock time when frames are paced.
    void pace();

    engine::World* world_;
    std::ostream& out_;
    DriverOptions options_;
    bool quit_ = false;
    std::set<int> touchesDown_;
    std::vector<std::string> carriedLog_; // unread lines of a world that `restart` replaced
    std::chrono::steady_clock::time_point nextFrameDue_{};
};

} // namespace driver
