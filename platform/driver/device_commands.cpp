// Commands that stand in for the player's device: the profile store, keys, axes, touches,
// the network, and the readouts of the platform services and the debug log.
#include "platform/driver/driver_error.h"
#include "platform/driver/interpreter.h"
#include "platform/driver/word_values.h"
#include "platform/engine/reflect.h"

#include <cmath>
#include <limits>

namespace driver {

namespace {
// Matches one of two bare keywords exactly, so case matters and a quoted word is refused even when
// its letters match: `key A "down"` throws, `key A down` returns true.
bool onOff(const Word& w, const char* command, const char* on, const char* off) {
    if (!w.quoted && w.text == on) return true;
    if (!w.quoted && w.text == off) return false;
    throw DriverError(std::string(command) + " takes " + on + " or " + off + ", got \"" + w.text + "\"");
}

float number(const Word& w, const std::string& what) { return float(wordToJson(w, WordKind::Float, what).get<double>()); }
} // namespace

// Relies on the command table asking for at least three words, which makes a[0] to a[2] readable
// before the form is known. The type is checked first, so below that point anything that is
// neither int nor float must be string.
void Interpreter::pref(const Args& a) {
    const std::string& op = a[0].text;
    const std::string& type = a[1].text;
    const std::string& key = a[2].text;
    if (type != "int" && type != "float" && type != "string")
        throw DriverError("pref type must be int, float or string, got \"" + type + "\"");
    auto& prefs = world().prefs();
    if (op == "get") {
        if (a.size() != 3) throw DriverError("usage: pref get int|float|string KEY");
        engine::Json value = type == "int" ? engine::Json(prefs.getInt(key))
                             : type == "float" ? engine::Json(prefs.getFloat(key))
                                               : engine::Json(prefs.getString(key));
        answer({{"pref", key}, {"type", type}, {"value", value}});
    } else if (op == "set") {
        if (a.size() != 4) throw DriverError("usage: pref set int|float|string KEY VALUE");
        const std::string what = "the value of pref " + key;
        if (type == "int") {
            const long long v = wordToJson(a[3], WordKind::Int, what).get<long long>();
            // The word is read as 64 bits and checked before the narrowing, so 2147483647 is
            // stored while 2147483648 is an error instead of wrapping to a negative number.
            if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
                throw DriverError(what + " does not fit a 32-bit integer: " + a[3].text);
            prefs.setInt(key, int32_t(v));
        } else if (type == "float") {
            prefs.setFloat(key, number(a[3], what));
        } else {
            // The text is stored unconverted, so `pref set string K 5` keeps the one-character
            // string 5.
            prefs.setString(key, a[3].text);
        }
    } else {
        throw DriverError("pref takes get or set, got \"" + op + "\"");
    }
}

void Interpreter::key(const Args& a) { world().input().setKey(a[0].text, onOff(a[1], "key", "down", "up")); }

void Interpreter::axis(const Args& a) { world().input().setAxis(a[0].text, number(a[1], "the value of axis " + a[0].text)); }

void Interpreter::touch(const Args& a) {
    const std::string& phase = a[0].text;
    const int id = int(wordToJson(a[1], WordKind::Int, "the touch id").get<long long>());
    // Run only by the phases that have a position, because `touch up ID` has no a[2] or a[3] to
    // read. The table lets through two to four words, so the exact count is checked here.
    auto position = [&] {
        if (a.size() != 4) throw DriverError("usage: touch " + phase + " ID X Y");
        return engine::Vec2(number(a[2], "the touch's x"), number(a[3], "the touch's y"));
    };
    const bool known = touchesDown_.count(id) > 0;
    if (phase == "down") {
        world().services().touchScreen = true; // a finger on the screen: it is a touch screen
        world().input().touchDown(id, position());
        // Recorded only after the input has taken the touch, so an error in the position leaves
        // the id unknown to later moves.
        touchesDown_.insert(id);
    } else if (phase == "move") {
        const engine::Vec2 p = position();
        if (!known) throw DriverError("touch " + std::to_string(id) + " is not down");
        world().input().touchMove(id, p);
    } else if (phase == "up") {
        if (a.size() != 2) throw DriverError("usage: touch up ID");
        // Lifting an id needs an earlier `touch down` with the same id in this interpreter;
        // erasing it below makes a second `up` an error too.
        if (!known) throw DriverError("touch " + std::to_string(id) + " is not down");
        world().input().touchUp(id);
        touchesDown_.erase(id);
    } else {
        throw DriverError("touch takes down, move or up, got \"" + phase + "\"");
    }
}

void Interpreter::internet(const Args& a) { world().services().internetReachable = onOff(a[0], "internet", "on", "off"); }

void Interpreter::status(const Args&) {
    const engine::Services& s = world().services();
    // The time is rounded here because tidyFloats leaves alone a double that is not exactly a
    // float. A sum such as 0.30000000000000004 would otherwise be printed in full; rounded to nine
    // decimals it prints as 0.3.
    answer({{"status",
             {{"scene", world().sceneName()},
              // Rounded to the nanosecond: frame lengths such as 1/60 s do not add up exactly.
              {"time", std::round(world().time().time() * 1e9) / 1e9},
              {"timeScale", world().time().timeScale()},
              {"quality", s.qualityLevel},
              {"soundPaused", s.soundPaused},
              {"screen", engine::Json::array({s.screenWidth, s.screenHeight, s.fullScreen})},
              {"vibrations", s.vibrations},
              {"openedUrls", s.openedUrls},
              {"internet", s.internetReachable}}}});
}

void Interpreter::log(const Args&) {
    std::vector<std::string> lines = std::move(carriedLog_);
    // A moved-from vector holds unspecified contents, so it is emptied explicitly; otherwise
    // carried lines could be answered twice. They go ahead of the current world's lines because
    // they are older.
    carriedLog_.clear();
    for (auto& l : world().log().take()) lines.push_back(std::move(l));
    answer({{"log", lines}});
}

} // namespace driver
