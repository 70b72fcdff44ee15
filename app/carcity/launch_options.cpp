/*
 * Turns the game's command line into LaunchOptions and later copies the network choices into a
 * world. One pass reads the words, handing numbers to small parsers that check form and range;
 * after it come the defaults that depend on what was not given, then the checks on options that do
 * not go together. Errors are thrown as std::invalid_argument with a message for the user.
 * applyNetworkOptions is a separate step because it needs a world to exist.
 */
#include "app/carcity/launch_options.h"

#include "platform/network/network_service.h"

#include "platform/store/profile_store.h"

#include <chrono>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include <unistd.h>

namespace app {

// The ranges and defaults here are plain text, so a change in the parsers below or in
// LaunchOptions has to be repeated by hand.
const char* const kUsage =
    "usage: carcity [--help] [--version] [--headless] [--script FILE|-] [--profile PATH|:memory:] [--seed N] [--fps N] [--assets DIR]\n"
    "               [--width N] [--height N] [--fullscreen] [--fps-cap N] [--render-scale S|auto] [--screenshot PATH]\n"
    "               [--telemetry FILE] [--server HOST:PORT] [--server-key HEX] [--pace fast|real]\n"
    "               [--record FILE] [--record-on-error DIR] [--replay FILE]\n"
    "  --help            prints these options and ends\n"
    "  --version         prints the version and ends\n"
    "  --headless        run without a window, obeying the driver script (- reads standard input)\n"
    "  --script FILE     the driver script; without --headless it runs in the window\n"
    "  --profile PATH    the profile file (default: $XDG_DATA_HOME/carcity/profile.db); :memory: keeps nothing\n"
    "  --seed N          seed of the game's random numbers, for a repeatable run (default: from the clock and the process)\n"
    "  --fps N           frames per second of game time (default 60)\n"
    "  --assets DIR      scenes and templates (default: $CARCITY_ASSETS, else the installed or source tree's assets/)\n"
    "  --width N, --height N   the window's size in pixels (default 1280 x 720; headless: the screen the game sees)\n"
    "  --fullscreen      the window covers the screen\n"
    "  --fps-cap N       the window draws at most N frames a second (default: the display's rate)\n"
    "  --render-scale S  the 3D scene is drawn at S (0.1 to 1) of the window's resolution, the UI at full;\n"
    "                    auto (the default) is full on a GPU and lower on a software renderer, to hold 60 fps\n"
    "  --screenshot PATH the window writes a PNG of what it shows after the script, or when it closes\n"
    "  --telemetry FILE  writes a CSV row of the player's car every physics step\n"
    "  --server H:P      the room server for every region (default: assets/data/network.json)\n"
    "  --server-key HEX  the room server's public key, 64 hex digits (default: assets/data/network.json, else host.key)\n"
    "  --pace fast|real  headless frames as fast as they go, or at wall-clock speed (default: real while online)\n"
    "  --record FILE     writes a replay of the run (docs/REPLAY_FORMAT.md)\n"
    "  --record-on-error DIR  keeps the replay of a run that ends with a driver error or a crash in DIR\n"
    "  --replay FILE     plays a replay back: in the window with a playback bar; headless it checks every\n"
    "                    checkpoint and ends with status 2 at the first frame that differs\n";

namespace {
// Two games started on one machine in the same instant still draw different numbers (player
// and room names are made up from them), so the process id is mixed in with the clock.
uint64_t freshSeed() {
    // The process id is shifted into the upper half, away from the low clock bits that change
    // fastest, so the two do not simply blur together.
    uint64_t z = uint64_t(std::chrono::system_clock::now().time_since_epoch().count()) ^
                 uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) ^ (uint64_t(::getpid()) << 32);
    // Clock readings taken close together differ in few bits; these steps spread such a difference
    // over the whole number. Each can be undone, so two different inputs never end in the same
    // seed.
    z += 0x9e3779b97f4a7c15ull;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

// Parsed as unsigned, so "-1" is refused rather than wrapped to a huge seed, and
// 18446744073709551616 fails as out of range. Zero is a valid seed.
uint64_t parseSeed(const std::string& v) {
    uint64_t n = 0;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    if (v.empty() || ec != std::errc() || end != v.data() + v.size())
        throw std::invalid_argument("--seed takes a whole number from 0 to 18446744073709551615, got \"" + v + "\"");
    return n;
}

// --fps and --fps-cap: frames per second from 1 to 1000.
double parseFps(const std::string& flag, const std::string& v) {
    // Fractions such as 59.94 are allowed, hence strtod. The end pointer must reach the end of the
    // text, which refuses "60fps", and isfinite is needed because "nan" parses and would pass both
    // range comparisons.
    char* end = nullptr;
    const double fps = std::strtod(v.c_str(), &end);
    if (v.empty() || end != v.c_str() + v.size() || !std::isfinite(fps) || fps < 1 || fps > 1000)
        throw std::invalid_argument(flag + " takes a number of frames per second from 1 to 1000, got \"" + v + "\"");
    return fps;
}

// Whole pixels only: "1280.5" stops at the point and is refused, as is 0.
int parseSize(const std::string& flag, const std::string& v) {
    int n = 0;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    if (v.empty() || ec != std::errc() || end != v.data() + v.size() || n < 1 || n > 16384)
        throw std::invalid_argument(flag + " takes a number of pixels from 1 to 16384, got \"" + v + "\"");
    return n;
}

float parseRenderScale(const std::string& v) {
    // Zero stands for auto and cannot be mistaken for a given scale, since the smallest number
    // accepted is 0.1.
    if (v == "auto") return 0;
    char* end = nullptr;
    const double s = std::strtod(v.c_str(), &end);
    if (v.empty() || end != v.c_str() + v.size() || !std::isfinite(s) || s < 0.1 || s > 1)
        throw std::invalid_argument("--render-scale takes a number from 0.1 to 1, or auto, got \"" + v + "\"");
    return float(s);
}

} // namespace

LaunchOptions parseLaunchOptions(const std::vector<std::string>& args) {
    LaunchOptions o;
    // The stored values cannot show whether an option was given: ":memory:" leaves the profile
    // path empty, 0 is a valid seed, and "auto" stores a scale of 0. The defaults and checks after
    // the loop rely on these flags instead.
    bool profileGiven = false, renderScaleGiven = false, seedGiven = false;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string flag = args[i];
        std::optional<std::string> inlineValue;
        // Splits at the first '=', so a value may hold more of them: "--script=a=b" gives the
        // value "a=b". "--script=" gives an empty value, which is not the same as none.
        if (const size_t eq = flag.find('='); flag.starts_with("--") && eq != std::string::npos) {
            inlineValue = flag.substr(eq + 1);
            flag.resize(eq);
        }
        // Call this once per option. Without an inline value it steps i on to the next word, so a
        // second call would swallow the option after it; branches that need the value twice keep a
        // copy.
        auto value = [&]() -> std::string {
            if (inlineValue) return *inlineValue;
            if (i + 1 >= args.size()) throw std::invalid_argument(flag + " needs a value");
            return args[++i];
        };
        // Refuses "--headless=1" instead of dropping the "1" unnoticed. It runs before the field
        // is set.
        auto noValue = [&] {
            if (inlineValue) throw std::invalid_argument(flag + " takes no value");
        };
        if (flag == "--headless") noValue(), o.headless = true;
        else if (flag == "--help" || flag == "-h") noValue(), o.help = true;
        else if (flag == "--version") noValue(), o.version = true;
        else if (flag == "--profile") {
            const std::string p = value();
            if (p.empty()) throw std::invalid_argument("--profile needs a file path");
            // Set for ":memory:" too; otherwise the default path would be filled in after the loop
            // and the run would have a profile file after all.
            profileGiven = true;
            if (p == ":memory:") o.game.profilePath.reset();
            else o.game.profilePath = p;
        } else if (flag == "--seed") {
            o.game.seed = parseSeed(value());
            seedGiven = true;
        }
        else if (flag == "--fps") o.fps = parseFps(flag, value());
        else if (flag == "--assets") {
            o.game.assetsDir = value();
            if (o.game.assetsDir.empty()) throw std::invalid_argument("--assets needs a folder");
        } else if (flag == "--script") {
            o.script = value();
            if (o.script->empty()) throw std::invalid_argument("--script needs a file, or - for standard input");
        } else if (flag == "--width") o.width = parseSize(flag, value());
        else if (flag == "--height") o.height = parseSize(flag, value());
        else if (flag == "--fullscreen") noValue(), o.fullscreen = true;
        else if (flag == "--fps-cap") o.fpsCap = parseFps(flag, value());
        else if (flag == "--render-scale") {
            o.renderScale = parseRenderScale(value());
            renderScaleGiven = true;
        }
        else if (flag == "--screenshot") {
            o.screenshot = value();
            if (o.screenshot->empty()) throw std::invalid_argument("--screenshot needs a file path");
        } else if (flag == "--telemetry") {
            o.telemetry = value();
            if (o.telemetry->empty()) throw std::invalid_argument("--telemetry needs a file path");
        } else if (flag == "--server") o.server = network::parseServerAddress(value());
        else if (flag == "--server-key") {
            // The text is kept because the message quotes it; a failed conversion leaves serverKey
            // empty and throws.
            const std::string hex = value();
            if (!(o.serverKey = network::keyFromHex(hex)))
                throw std::invalid_argument("--server-key takes the server's public key as 64 hex digits, got \"" + hex + "\"");
        }
        else if (flag == "--record" || flag == "--replay" || flag == "--record-on-error") {
            // The three share one check and differ only in the target: the conditional picks the
            // field itself, so the value is assigned straight into record, replay or
            // recordOnError.
            const std::string v = value();
            if (v.empty()) throw std::invalid_argument(flag + (flag == "--record-on-error" ? " needs a folder" : " needs a file path"));
            (flag == "--record" ? o.record : flag == "--replay" ? o.replay : o.recordOnError) = v;
        }
        else if (flag == "--pace") {
            const std::string p = value();
            if (p == "fast") o.pace = driver::DriverOptions::Pace::Fast;
            else if (p == "real") o.pace = driver::DriverOptions::Pace::Real;
            else throw std::invalid_argument("--pace takes fast or real, got \"" + p + "\"");
        } else throw std::invalid_argument("unknown option \"" + args[i] + "\"");
    }
    // Leaves before the combination checks, so "--headless --help" prints help instead of asking
    // for a script. A malformed option has already thrown in the loop. The seed and the default
    // profile path are not worked out for such a run.
    if (o.help || o.version) return o;
    o.profileGiven = profileGiven;
    if (!seedGiven) o.game.seed = freshSeed();
    if (!profileGiven) o.game.profilePath = store::defaultProfilePath();
    // From here on the checks compare options with each other. They wait until all words are read,
    // so the order on the command line makes no difference.
    if (o.replay && o.script) throw std::invalid_argument("--replay plays the recorded run; it takes no --script");
    if (o.replay && (o.record || o.recordOnError)) throw std::invalid_argument("--replay records nothing; it takes no --record or --record-on-error");
    if (o.headless && !o.script && !o.replay) throw std::invalid_argument("--headless needs --script FILE (or - for standard input), or --replay FILE");
    if (o.headless && o.screenshot) throw std::invalid_argument("--screenshot needs the window; it does nothing with --headless");
    // parseFps accepts nothing below 1, so a cap above zero means the option was given.
    if (o.headless && o.fpsCap > 0) throw std::invalid_argument("--fps-cap needs the window; headless frames follow --fps");
    // Needs the flag, because "--render-scale auto" stores 0 and the value alone would not show
    // it.
    if (o.headless && renderScaleGiven) throw std::invalid_argument("--render-scale needs the window; headless nothing is drawn");
    return o;
}

// Copies only what was given, so settings the world already holds stay as they are when an option
// is absent. The address and the key are independent: either can be replaced without the other.
void applyNetworkOptions(const LaunchOptions& options, engine::World& world) {
    if (options.server) network::netOf(world).settings().override_ = options.server;
    if (options.serverKey) network::netOf(world).settings().serverKey = options.serverKey;
}

} // namespace app
