// Commands of the networking service: its state, the operations a lobby would call, faults for
// tests, and waiting for something another player does (`until`, `await net`, `await players`).
#include "platform/driver/address.h"
#include "platform/driver/driver_error.h"
#include "platform/driver/interpreter.h"
#include "platform/driver/value_json.h"
#include "platform/driver/word_values.h"
#include "platform/network/network_service.h"
#include "platform/network/regions.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <thread>

namespace driver {

namespace {

// Quoting turns a keyword into plain data: `net join random` picks a random room, while `net join
// "random"` joins the room of that name.
bool is(const Word& w, const char* keyword) { return !w.quoted && w.text == keyword; }

// The index is that of the optional last word, which differs between commands: 2 for `await net
// STATE`, 3 for `await prop KEY VALUE`. Zero is allowed and means a single check with no frame
// advanced.
double secondsArg(const Args& a, size_t i, double fallback) {
    if (a.size() <= i) return fallback;
    const double s = wordToJson(a[i], WordKind::Float, "the seconds to wait").get<double>();
    if (s < 0) throw DriverError("the seconds to wait must not be negative, got " + a[i].text);
    return s;
}

// Vectors and quaternions become plain arrays, the quaternion with w last, and nested arrays are
// converted by recursion. A kind outside the cases gives null.
engine::Json propJson(const network::NetValue& v) {
    using network::NetValue;
    switch (v.kind()) {
    case NetValue::Int: return v.i();
    case NetValue::Float: return v.f();
    case NetValue::Bool: return v.b();
    case NetValue::String: return v.s();
    case NetValue::Vec3: return {v.v3().x, v.v3().y, v.v3().z};
    case NetValue::Quat: return {v.q().x, v.q().y, v.q().z, v.q().w};
    case NetValue::Blob: return v.bytes();
    case NetValue::Array: {
        engine::Json a = engine::Json::array();
        for (auto& x : v.a()) a.push_back(propJson(x));
        return a;
    }
    }
    return nullptr;
}

// A property value from the script: true/false, a whole number, a number, else a string.
network::NetValue propValue(const Word& w) {
    if (!w.quoted) {
        if (w.text == "true") return true;
        if (w.text == "false") return false;
        int32_t i = 0;
        const auto [end, ec] = std::from_chars(w.text.data(), w.text.data() + w.text.size(), i);
        // The whole word must be consumed: for 2.5 from_chars stops after the 2, so the word goes
        // on to be read as a float. 3000000000 overflows int32_t and takes the same path, while 7
        // returns here as an integer.
        if (!w.text.empty() && ec == std::errc() && end == w.text.data() + w.text.size()) return i;
        // Numbers are read as everywhere else: decimal, and as a float within its range.
        if (double d = 0; readDecimal(w.text, d)) return float(wordToJson(w, WordKind::Float, "the property value").get<double>());
    }
    return w.text;
}

engine::Json netJson(network::NetworkService& n) {
    // Stays null outside a room, so a script can tell that from a room without players. The lists
    // and props start as explicit empty containers because a default Json would print null instead
    // of [] or {}.
    engine::Json room = nullptr;
    if (const auto& r = n.room()) {
        engine::Json players = engine::Json::array();
        for (const auto& [number, p] : r->players) {
            engine::Json props = engine::Json::object();
            for (const auto& [k, v] : p.props) props[k] = propJson(v);
            players.push_back({{"number", number}, {"nickname", p.nickname}, {"active", p.active}, {"local", number == r->localNumber}, {"props", props}});
        }
        room = {{"name", r->name}, {"open", r->open}, {"visible", r->visible}, {"maxPlayers", r->maxPlayers},
                {"scene", r->scene}, {"master", r->master}, {"players", players}};
    }
    engine::Json rooms = engine::Json::array();
    for (const auto& [name, info] : n.rooms())
        rooms.push_back({{"name", name}, {"players", info.players}, {"maxPlayers", info.maxPlayers}, {"open", info.open}, {"visible", info.visible}});
    return {{"state", n.clientStateName()}, {"connected", n.isConnected()}, {"server", n.serverAddress()},
            {"region", n.currentRegion()}, {"nickname", n.nickname()}, {"inLobby", n.inLobby()}, {"room", room},
            {"rooms", rooms}, {"objects", n.objectCount()}, {"stats", {{"players", n.countOfPlayers()}, {"rooms", n.countOfRooms()}}}};
}

} // namespace

void Interpreter::pace() {
    using Pace = DriverOptions::Pace;
    const auto now = std::chrono::steady_clock::now();
    const bool real = options_.pace == Pace::Real ||
                      (options_.pace == Pace::Auto && network::netOf(world()).clientState() != network::ClientState::Disconnected);
    if (!real || options_.frameShown) { // a window keeps its own time
        // Clearing the due time makes the next paced frame start a new schedule instead of chasing
        // one left from before the pause.
        nextFrameDue_ = {};
        return;
    }
    // Frame lengths are cast to the clock's own duration because the due time can only be advanced
    // in its units.
    const auto frame = std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(frameSeconds()));
    // Behind by more than a few frames (a slow machine): start the clock again from now.
    if (nextFrameDue_ == std::chrono::steady_clock::time_point{} || now - nextFrameDue_ > frame * 5) nextFrameDue_ = now;
    // The due time advances from the previous one and not from now, so late wake-ups do not add
    // up. At 60 frames per second, being 50 ms late is within five frames (about 83 ms):
    // sleep_until returns at once until the schedule is caught up. Being 100 ms late restarts the
    // schedule above.
    nextFrameDue_ += frame;
    std::this_thread::sleep_until(nextFrameDue_);
}

void Interpreter::net(const Args& a) {
    network::NetworkService& n = network::netOf(world());
    if (a.empty()) return answer({{"net", netJson(n)}});
    const Word& op = a[0];
    // The bounds include the operation word itself, so need(2, 2, ...) means exactly one argument
    // after it. It must run before a[1] is read, since the command table accepts `net` with any
    // count from 0 to 4.
    auto need = [&](size_t lo, size_t hi, const char* usage) {
        if (a.size() < lo || a.size() > hi) throw DriverError(std::string("usage: ") + usage);
    };
    // The operation has already been tried by the time this is called, as it is the argument; a
    // false result becomes a script error naming the state at that moment.
    auto ok = [&](bool done, const std::string& what) {
        if (!done) throw DriverError(what + " is not possible now (state " + n.clientStateName() + ")");
    };
    if (is(op, "connect")) {
        need(1, 2, "net connect [REGION]");
        // Checked before anything is changed, so a mistyped region leaves the nickname and the
        // connection as they were.
        if (a.size() == 2 && !network::isRegionCode(a[1].text)) {
            std::string codes;
            for (auto c : network::kRegionCodes) codes += (codes.empty() ? "" : ", ") + std::string(c);
            throw DriverError("unknown region \"" + a[1].text + "\"; the regions are " + codes);
        }
        // Only an empty nickname is filled from the profile, so one set earlier is kept. This
        // comes before the connect call so that the name is in place when connecting starts.
        if (n.nickname().empty()) n.setNickname(world().prefs().getString("UserName"));
        ok(a.size() == 2 ? n.connectToRegion(a[1].text) : n.connectUsingSettings(), "net connect");
    } else if (is(op, "disconnect")) {
        n.disconnect();
    } else if (is(op, "lobby")) {
        ok(n.joinLobby(), "net lobby");
    } else if (is(op, "create")) {
        need(2, 4, "net create NAME [MAX [TTL_MS]]");
        network::RoomOptions o;
        // Without the optional words the room takes 6 players and a time-to-live of 0 ms.
        o.maxPlayers = a.size() > 2 ? wordToJson(a[2], WordKind::Int, "the room size").get<int>() : 6;
        o.playerTtlMs = a.size() > 3 ? wordToJson(a[3], WordKind::Int, "the player time-to-live").get<int>() : 0;
        ok(n.createRoom(a[1].text, o), "net create");
    } else if (is(op, "join")) {
        need(2, 2, "net join NAME|random");
        ok(is(a[1], "random") ? n.joinRandomRoom() : n.joinRoom(a[1].text), "net join");
    } else if (is(op, "leave")) {
        need(1, 2, "net leave [inactive]");
        if (a.size() == 2 && !is(a[1], "inactive")) throw DriverError("usage: net leave [inactive]");
        // The check above leaves `inactive` as the only possible second word, so the word count
        // alone carries the choice.
        ok(n.leaveRoom(a.size() == 2), "net leave");
    } else if (is(op, "rejoin")) {
        ok(n.reconnectAndRejoin(), "net rejoin");
    } else if (is(op, "prop")) {
        need(3, 3, "net prop KEY VALUE");
        // Unlike most operations here, the property call's result is not used, so being in a room
        // is tested beforehand to give the script an error.
        ok(n.inRoom(), "net prop");
        n.setLocalPlayerProperties({{a[1].text, propValue(a[2])}});
    } else if (is(op, "load")) {
        need(2, 2, "net load SCENE");
        if (!world().hasScene(a[1].text)) throw DriverError("no scene named \"" + a[1].text + "\"");
        // Switched on before the level is loaded, and left on afterwards; `net sync` sets the same
        // flag without loading anything.
        n.automaticallySyncScene = true;
        n.loadLevel(a[1].text);
    } else if (is(op, "sync")) {
        n.automaticallySyncScene = true;
    } else if (is(op, "spawn")) {
        need(2, 2, "net spawn PATH");
        // A null result is the failure signal here, turned into the same error as a refused
        // operation.
        ok(n.instantiate(a[1].text, engine::Vec3(0), engine::Quat(1, 0, 0, 0)) != nullptr, "net spawn");
    } else if (is(op, "drop")) {
        n.client().drop();
    } else if (is(op, "loss")) {
        need(2, 2, "net loss PERCENT");
        const double p = wordToJson(a[1], WordKind::Float, "the loss").get<double>();
        // Both ends are accepted, so 0 turns the loss off and 100 is the highest setting.
        if (p < 0 || p > 100) throw DriverError("net loss takes a percentage from 0 to 100, got " + a[1].text);
        n.client().setLoss(p);
    } else if (is(op, "lag")) {
        need(2, 2, "net lag MS");
        const int ms = wordToJson(a[1], WordKind::Int, "the lag").get<int>();
        if (ms < 0 || ms > 10000) throw DriverError("net lag takes milliseconds from 0 to 10000, got " + a[1].text);
        n.client().setLag(ms);
    } else {
        throw DriverError("unknown net command \"" + op.text + "\"");
    }
}

void Interpreter::until(const Args& a) {
    const Address address = parseAddress(a[0].text);
    engine::Json want;
    try {
        // A bare word is tried as JSON first: 3 becomes a number and true a boolean, while Ready
        // does not parse and falls back to a string. Quoting forces a string, so "3" never equals
        // the number 3.
        want = a[1].quoted ? engine::Json(a[1].text) : engine::Json::parse(a[1].text);
    } catch (const std::exception&) {
        want = a[1].text;
    }
    const double limit = secondsArg(a, 2, 30);
    // The limit is counted in frames of game time, so 30 s at 60 frames per second is 1800 frames
    // however long they take to run.
    const long long maxFrames = std::llround(limit * options_.fps);
    std::string last = "nothing read";
    for (long long i = 0; !quit_; ++i) {
        try {
            // The address is resolved afresh on each pass, so an object that appears or is
            // replaced while waiting is picked up. Only DriverError counts as not yet; other
            // exceptions end the wait.
            const engine::Json got = valueToJson(readAddress(world(), address));
            // Numbers compare as numbers: 3 and 3.0 are the same value.
            if (got == want || (got.is_number() && want.is_number() && got.get<double>() == want.get<double>())) return;
            last = got.dump();
        } catch (const DriverError& e) {
            last = e.what(); // the object may not exist yet
        }
        // Tested after the read, so the value is checked once more after the last frame: a limit
        // of 2 frames gives three reads and two advances. A limit of 0 reads once.
        if (i >= maxFrames) throw DriverError(address.text + " is not " + want.dump() + " after " + std::to_string(limit) + " s (last: " + last + ")");
        advance(1);
    }
}

// Advances frames until `done`; after `limit` seconds an error that `why` words.
void Interpreter::awaitUntil(const std::function<bool()>& done, double limit, const std::function<std::string()>& why) {
    const long long maxFrames = std::llround(limit * options_.fps);
    // The condition is tested before the first frame, so one that already holds costs no time. A
    // quit during the wait ends the loop without an error, and callers return normally.
    for (long long i = 0; !done() && !quit_; ++i) {
        if (i >= maxFrames) throw DriverError(why() + " after " + std::to_string(limit) + " s");
        advance(1);
    }
}

void Interpreter::awaitNet(const Args& a) {
    network::NetworkService& n = network::netOf(world());
    const std::string& want = a[1].text;
    // The state name is compared exactly, so a misspelt one runs to the limit. The lambdas may
    // capture locals by reference because awaitUntil calls them only before it returns; the second
    // runs on a timeout, so it words the state at that point.
    awaitUntil([&] { return n.clientStateName() == want; }, secondsArg(a, 2, 30), [&] {
        std::string why = "network state " + want + " not reached (state: " + n.clientStateName() + ")";
        if (!n.client().lastRefusal().empty()) why += "; " + n.client().lastRefusal();
        return why;
    });
}

void Interpreter::awaitPlayers(const Args& a) {
    network::NetworkService& n = network::netOf(world());
    const long long want = wordToJson(a[1], WordKind::Int, "the player count").get<long long>();
    // Being outside a room counts as 0, so `await players 0` succeeds there. Entries marked
    // inactive are counted too, and the match is exact: 3 players do not satisfy a wait for 2.
    auto count = [&] { return n.room() ? (long long)n.room()->players.size() : 0; };
    awaitUntil([&] { return count() == want; }, secondsArg(a, 2, 30), [&] {
        return std::to_string(want) + " players not in the room (" + std::to_string(count()) +
               (n.room() ? " in \"" + n.room()->name + "\")" : ", not in a room)");
    });
}

void Interpreter::awaitProp(const Args& a) {
    // The table's minimum for `await` is two words, which suits the other forms, so a[2] has to be
    // checked for here.
    if (a.size() < 3) throw DriverError("usage: await prop KEY VALUE [SECONDS]");
    network::NetworkService& n = network::netOf(world());
    const std::string& key = a[1].text;
    // Sent through the same two conversions as a property set by `net prop`, so a wanted 2.5 is
    // narrowed to float just as the stored one was and the two compare equal.
    const engine::Json want = propJson(propValue(a[2]));
    // Every player in the room, the local one too: a script's way to wait for the others.
    auto missing = [&]() -> std::string {
        if (!n.room()) return "not in a room";
        for (const auto& [number, p] : n.room()->players) {
            const network::NetValue* v = p.prop(key);
            if (!v || propJson(*v) != want) return "player " + std::to_string(number) + " (" + p.nickname + ") has " + (v ? propJson(*v).dump() : "none");
        }
        return "";
    };
    awaitUntil([&] { return missing().empty(); }, secondsArg(a, 3, 30),
               [&] { return "property \"" + key + "\" not " + want.dump() + " for every player: " + missing(); });
}

void Interpreter::awaitRoom(const Args& a) {
    network::NetworkService& n = network::netOf(world());
    const std::string& name = a[1].text;
    // Tests only that the name is listed; a room that is closed or full satisfies the wait as
    // well.
    awaitUntil([&] { return n.rooms().count(name) > 0; }, secondsArg(a, 2, 30), [&] {
        return "room \"" + name + "\" not in the lobby's list" + (n.inLobby() ? "" : " (not in a lobby: net lobby joins one)");
    });
}

} // namespace driver
