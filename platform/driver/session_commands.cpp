// Commands that drive the game as a whole: scenes, relaunching, and the passing of time.
#include "platform/driver/driver_error.h"
#include "platform/driver/interpreter.h"
#include "platform/driver/word_values.h"
#include "platform/engine/bounded_json.h"
#include "platform/engine/reflect.h"

#include <cmath>

namespace driver {

namespace {
// One command advances at most this many frames: a day and more at 60 fps, and a typing slip
// such as 9e18 is an error rather than a run that never ends.
constexpr long long kMaxFrames = 10'000'000;

// Text such as "abc", "inf" or "1e999" fails in readDecimal, so the result is finite and not below
// zero.
double seconds(const Word& w, const std::string& what) {
    double s = 0;
    if (!readDecimal(w.text, s)) throw DriverError(what + " must be a number, got " + engine::clipForMessage(w.text));
    if (s < 0) throw DriverError(what + " must not be negative, got " + w.text);
    return s;
}

// Seconds of game time as frames at `fps`, within kMaxFrames.
long long framesFor(double seconds, double fps, const Word& w, const std::string& what) {
    // Rounds to the nearest frame: at 60 fps 0.01 s is 0.6 and becomes 1 frame, while 0.005 s is
    // 0.3 and becomes none.
    const double frames = std::round(seconds * fps);
    // The limit is checked on the double, before the cast, because casting a double beyond long
    // long's range is undefined. At 60 fps the message names 166666 s.
    if (!(frames <= double(kMaxFrames)))
        throw DriverError(what + " must be at most " + std::to_string(static_cast<long long>(kMaxFrames / fps)) + " s (" + std::to_string(kMaxFrames) +
                          " frames), got " + w.text);
    return static_cast<long long>(frames);
}
} // namespace

// Simulates, paces and then shows one frame per turn. quit_ is tested before each frame, so a
// quit, or showFrame returning false, ends the run early without an error; a count of 0 does
// nothing.
void Interpreter::advance(long long count) {
    for (long long i = 0; i < count && !quit_; ++i) {
        world().frame(frameSeconds());
        pace();
        if (!showFrame()) quit_ = true;
    }
}

void Interpreter::load(const Args& a) {
    const std::string& name = a[0].text;
    if (!world().hasScene(name)) throw DriverError("no scene named \"" + name + "\"");
    world().loadSceneNow(name);
    if (!world().lastSceneError().empty()) throw DriverError(world().lastSceneError());
}

void Interpreter::scene(const Args&) { answer({{"scene", world().sceneName()}}); }

void Interpreter::restart(const Args&) {
    if (!options_.restart) throw DriverError("restart is not available in this run");
    // Shut down first so lines the old game writes while closing are still reported by `log`.
    world().shutdown();
    // world() must still be the old game here: world_ moves to the new one only after the old
    // lines are appended behind those already carried.
    for (auto& l : world().log().take()) carriedLog_.push_back(std::move(l));
    touchesDown_.clear();
    world_ = &options_.restart();
}

void Interpreter::quit(const Args&) { quit_ = true; }

void Interpreter::frames(const Args& a) {
    const long long n = wordToJson(a[0], WordKind::Int, "the frame count").get<long long>();
    if (n < 0) throw DriverError("the frame count must not be negative, got " + a[0].text);
    if (n > kMaxFrames) throw DriverError("the frame count must be at most " + std::to_string(kMaxFrames) + ", got " + a[0].text);
    advance(n);
}

void Interpreter::wait(const Args& a) {
    advance(framesFor(seconds(a[0], "the seconds to wait"), options_.fps, a[0], "the seconds to wait"));
}

void Interpreter::await(const Args& a) {
    // prop goes first because it may take four words, which the size check below would refuse. A
    // quoted first word is never taken as a keyword.
    if (!a[0].quoted && a[0].text == "prop") return awaitProp(a);
    if (a.size() > 3) throw DriverError("usage: await scene|net|players|room NAME [SECONDS], or await prop KEY VALUE [SECONDS]");
    if (!a[0].quoted && a[0].text == "net") return awaitNet(a);
    if (!a[0].quoted && a[0].text == "players") return awaitPlayers(a);
    if (!a[0].quoted && a[0].text == "room") return awaitRoom(a);
    if (a[0].quoted || a[0].text != "scene") throw DriverError("unknown await \"" + a[0].text + "\"; usage: await scene NAME [SECONDS]");
    const std::string& name = a[1].text;
    if (!world().hasScene(name)) throw DriverError("no scene named \"" + name + "\"");
    const double limit = a.size() > 2 ? seconds(a[2], "the seconds to await") : 30.0;
    const long long maxFrames = framesFor(limit, options_.fps, a.size() > 2 ? a[2] : a[1], "the seconds to await");
    // The name is tested before each frame, so an active scene returns at once and one that turns
    // active on the last allowed frame still counts. With the default 30 s at 60 fps, 1800 frames
    // run before the throw. quit_ leaves the loop without an error.
    for (long long i = 0; world().sceneName() != name && !quit_; ++i) {
        if (i >= maxFrames) {
            std::string why = "scene \"" + name + "\" not active after " + (a.size() > 2 ? a[2].text : std::string("30")) +
                  " s (active: \"" + world().sceneName() + "\")";
            if (!world().lastSceneError().empty()) why += "; " + world().lastSceneError();
            throw DriverError(why);
        }
        world().frame(frameSeconds());
        pace();
        if (!showFrame()) quit_ = true;
    }
}

} // namespace driver
