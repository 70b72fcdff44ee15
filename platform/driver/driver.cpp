/*
 * Turns script text into calls on Interpreter members and their results into lines of JSON.
 * runScript reads a line, runLine splits it, finds the command in the table and calls its handler
 * through a member pointer, and handlers print through answer. Errors travel as exceptions: the
 * first to reach runScript is printed with its line number and ends the run. LineRunner drives the
 * same runLine for callers that supply the lines themselves, and lets the exceptions through to
 * them.
 */
#include "platform/driver/driver.h"

#include "platform/driver/driver_error.h"
#include "platform/driver/interpreter.h"
#include "platform/engine/bounded_json.h"
#include "platform/engine/reflect.h"

#include <charconv>
#include <set>
#include <cstdlib>
#include <istream>
#include <ostream>

namespace driver {

// Keeps a pointer to the world and a reference to the stream, so both must outlive the
// interpreter; the options are copied.
Interpreter::Interpreter(engine::World& world, std::ostream& out, const DriverOptions& options)
    : world_(&world), out_(out), options_(options) {
    // Written as a negated comparison so that NaN is refused along with zero and negatives.
    // frameSeconds divides by this value.
    if (!(options_.fps > 0)) throw DriverError("frames per second must be above 0");
}

const std::vector<Interpreter::Command>& Interpreter::commands() {
    // The bounds count the words after the command name. Handlers index their arguments on the
    // strength of the minimum, as pref does with a[0] to a[2], so lowering one means checking its
    // handler first.
    static const std::vector<Command> table = {
        {"load", &Interpreter::load, "load SCENE", 1, 1},
        {"scene", &Interpreter::scene, "scene", 0, 0},
        {"restart", &Interpreter::restart, "restart", 0, 0},
        {"quit", &Interpreter::quit, "quit", 0, 0},
        {"frames", &Interpreter::frames, "frames N", 1, 1},
        {"wait", &Interpreter::wait, "wait SECONDS", 1, 1},
        {"await", &Interpreter::await, "await scene NAME [SECONDS], await net STATE [SECONDS], await players N [SECONDS], await prop KEY VALUE [SECONDS] or await room NAME [SECONDS]", 2, 4},
        {"until", &Interpreter::until, "until ADDRESS VALUE [SECONDS]", 2, 3},
        {"net", &Interpreter::net, "net [connect [REGION]|disconnect|lobby|create NAME [MAX [TTL_MS]]|join NAME|random|leave [inactive]|rejoin|prop KEY VALUE|load SCENE|spawn PATH|drop|loss PERCENT|lag MS]", 0, 4},
        {"call", &Interpreter::call, "call TYPE|#OBJECT:TYPE METHOD [ARG...]", 2, 64},
        {"click", &Interpreter::click, "click ADDRESS", 1, 1},
        {"type", &Interpreter::type, "type ADDRESS TEXT", 2, 2},
        {"get", &Interpreter::get, "get ADDRESS", 1, 1},
        {"set", &Interpreter::set, "set ADDRESS VALUE", 2, 2},
        {"tagged", &Interpreter::tagged, "tagged TAG", 1, 1},
        {"pref", &Interpreter::pref, "pref get int|float|string KEY, or pref set int|float|string KEY VALUE", 3, 4},
        {"key", &Interpreter::key, "key NAME down|up", 2, 2},
        {"axis", &Interpreter::axis, "axis NAME VALUE", 2, 2},
        {"touch", &Interpreter::touch, "touch down|move ID X Y, or touch up ID", 2, 4},
        {"internet", &Interpreter::internet, "internet on|off", 1, 1},
        {"status", &Interpreter::status, "status", 0, 0},
        {"log", &Interpreter::log, "log", 0, 0},
        {"screenshot", &Interpreter::screenshot, "screenshot PATH", 1, 1},
        {"ad", &Interpreter::ad, "ad, ad complete or ad close", 0, 1},
        {"calendar", &Interpreter::calendar, "calendar [open|close|claim], or calendar day +N|-N", 0, 2},
        {"replay", &Interpreter::replay, "replay FILE [SECONDS]", 1, 2},
    };
    return table;
}

void Interpreter::runLine(const std::string& line) {
    Args words = splitLine(line);
    if (words.empty()) return;
    // A copy, not a reference: the erase below shifts the remaining words down, and a reference
    // would then name the first argument.
    const Word name = words.front();
    words.erase(words.begin());
    for (const Command& c : commands()) {
        if (name.quoted || name.text != c.name) continue;
        if (words.size() < c.minArgs || words.size() > c.maxArgs)
            throw DriverError(std::string(c.name) + " takes " +
                              (c.minArgs == c.maxArgs ? std::to_string(c.minArgs) : std::to_string(c.minArgs) + " to " + std::to_string(c.maxArgs)) +
                              " argument(s), got " + std::to_string(words.size()) + "; usage: " + c.usage +
                              " (write an argument holding spaces as a JSON string)");
        // Reported after the count check, so a line with too few words is not passed on, but
        // before the run, so a command that then throws has been. The name alone decides, which
        // means `pref get` is reported as well as `pref set`.
        if (options_.lineRuns && changesGame(c.name)) options_.lineRuns(line);
        (this->*c.run)(words);
        // Data the game met broken while the command ran ends the script, as a broken scene does.
        if (std::string broken = world().takeDataError(); !broken.empty()) throw DriverError(broken);
        return;
    }
    throw DriverError("unknown command \"" + engine::clipForMessage(name.text) + "\"");
}

namespace {
// Fields hold floats: print 0.08 rather than 0.07999999821186066, the same float read back.
void tidyFloats(engine::Json& j) {
    if (j.is_number_float()) {
        const double d = j.get<double>();
        const float f = static_cast<float>(d);
        // A double that no float equals exactly did not come from a float field, so its digits are
        // kept. NaN also leaves here, as it differs from itself.
        if (static_cast<double>(f) != d) return;
        char text[32];
        // Without a precision, to_chars writes the shortest digits that read back as the same
        // float. It adds no terminating zero, hence the string built from the range before strtod.
        const auto end = std::to_chars(text, text + sizeof text, f).ptr;
        j = std::strtod(std::string(text, end).c_str(), nullptr);
    } else if (j.is_structured()) {
        for (auto& item : j) tidyFloats(item);
    }
}
} // namespace

void Interpreter::answer(engine::Json j) {
    // Works on the by-value parameter, so the caller's JSON is untouched. The dump below has no
    // indent, which keeps an answer on one line, and replaces invalid UTF-8 instead of throwing.
    tidyFloats(j);
    // Flushed per answer so a reader on a pipe sees it at once.
    out_ << j.dump(-1, ' ', false, engine::Json::error_handler_t::replace) << '\n' << std::flush;
}

namespace {

// A script line is a command and a few words; one longer than this is not a script.
constexpr size_t kMaxLineBytes = 1u << 20;

// std::getline without its unbounded appetite: false at the end of the input.
bool readLine(std::istream& in, std::string& line, int lineNumber) {
    line.clear();
    std::streambuf& buf = *in.rdbuf();
    for (int c = buf.sbumpc(); ; c = buf.sbumpc()) {
        if (c == std::char_traits<char>::eof()) {
            in.setstate(std::ios::eofbit);
            // A last line without a newline is still returned as a line; the next call meets the
            // end with nothing read and returns false.
            return !line.empty();
        }
        if (c == '\n') return true;
        // Tested before the byte is added, so a line of exactly 1048576 bytes passes and one more
        // byte throws.
        if (line.size() == kMaxLineBytes)
            throw DriverError("line " + std::to_string(lineNumber) + " is longer than " + std::to_string(kMaxLineBytes) + " bytes");
        line.push_back(char(c));
    }
}

} // namespace

// runLine asks this before calling lineRuns, so a new command that changes the game must be listed
// here or it will be absent from replays.
bool changesGame(const std::string& command) {
    // Keys, axes and touches reach the replay through the world's input; the readers and the
    // frame counters change nothing a replay must repeat.
    static const std::set<std::string, std::less<>> kChanging = {"load", "restart", "call", "click", "type", "set",
                                                                 "pref", "net", "internet", "ad", "calendar"};
    return kChanging.count(command) > 0;
}

LineRunner::LineRunner(engine::World& world, std::ostream& out, const DriverOptions& options)
    : interpreter_(std::make_unique<Interpreter>(world, out, options)) {}
// Defined here because the header only declares Interpreter, and unique_ptr needs the complete
// type to delete it.
LineRunner::~LineRunner() = default;
void LineRunner::run(const std::string& line) { interpreter_->runLine(line); }
engine::World& LineRunner::world() { return interpreter_->currentWorld(); }

int runScript(engine::World& world, std::istream& in, std::ostream& out, const DriverOptions& options) {
    int lineNumber = 0;
    auto fail = [&](const std::string& message) {
        // Whatever a message quotes from the script, the answer stays a readable line.
        out << engine::Json{{"error", engine::clipForMessage(message, 2000)}, {"line", lineNumber}}.dump(-1, ' ', false, engine::Json::error_handler_t::replace)
            << '\n' << std::flush;
        return kScriptFailed;
    };
    try {
        Interpreter interpreter(world, out, options);
        std::string line;
        // The count goes up before the read, so lines are numbered from 1, blank ones included,
        // and an overlong line is reported under its own number.
        while (readLine(in, line, ++lineNumber)) {
            interpreter.runLine(line);
            if (interpreter.quitting()) return 0;
        }
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    return 0;
}

} // namespace driver
