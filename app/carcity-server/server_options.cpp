/*
 * Builds the server's launch settings from defaults, environment variables and the command line,
 * in that order, so the later source wins. Environment values are fed through the same parser as
 * command-line words, which gives both the same ranges and messages. Anything wrong is thrown as
 * std::invalid_argument, with the variable's name put in front when the value came from the
 * environment. Parsing only fills in the structure; opening ports and reading the key file are
 * left to the caller.
 */
#include "app/carcity-server/server_options.h"

#include "platform/network/cluster_directory.h"

#include <sched.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <stdexcept>

namespace app {

// Nothing ties this text to the parser: a new option or a changed range needs an edit here and in
// parseInto, and in kEnvironmentOptions if a variable is to stand for it.
const char* const kServerUsage =
    "usage: carcity-server [--help] [--version] [--port N] [--bind ADDR] [--max-rooms N] [--max-players N]\n"
    "                      [--max-per-address N]\n"
    "                      [--log-level quiet|info|debug] [--stats SECONDS] [--key-file PATH]\n"
    "                      [--redis URL [--advertise HOST]] [--metrics-port N] [--threads N]\n"
    "                      [--busy-load PERCENT|off] [--busy-players N] [--flush-micros N]\n"
    "  --help            prints these options and ends\n"
    "  --version         prints the version and ends\n"
    "  --port N          UDP port (default 7777; 0 picks a free one)\n"
    "  --bind ADDR       address to listen on (default 127.0.0.1: this machine only)\n"
    "  --max-rooms N     rooms on the whole server (default 1000)\n"
    "  --max-players N   connections on the whole server (default 4000)\n"
    "  --max-per-address N  connections from one address (default 32); it may keep half as many rooms\n"
    "                    and an eighth as many seats reserved on other workers or nodes at a time\n"
    "  --log-level L     quiet, info or debug: what goes to standard error (default info)\n"
    "  --stats SECONDS   one JSON line of figures every so often\n"
    "  --key-file PATH   the server's secret key (64 hex digits); made if missing. Without it the\n"
    "                    server makes a key pair for this run. The public key is in the first line.\n"
    "  --redis URL       redis://[:PASSWORD@]HOST[:PORT][/DB]: a node of the cluster sharing that Redis\n"
    "  --advertise HOST  the address other nodes send players to (default: the --bind address)\n"
    "  --metrics-port N  figures for Prometheus over HTTP on the --bind address\n"
    "  --threads N       relay workers, each on its own thread; all greet players on --port and each\n"
    "                    relays on a port of its own, the ones after it (any free ones with --port 0);\n"
    "                    default: the cores this process may use\n"
    "  --busy-load PERCENT  a worker busier than this share of a core takes no new rooms or players\n"
    "                    (\"server busy\") until it has caught up; default 85; off: the load never\n"
    "                    turns anyone away (a machine shared with other work, as in tests)\n"
    "  --busy-players N  a worker with this many seated players takes no new ones (\"server busy\");\n"
    "                    default 0: no such cap, only the load decides\n"
    "  --flush-micros N  replies wait at most this long, so those for one player share a datagram;\n"
    "                    default 1000\n"
    "Defaults may also come from the environment (a service's environment file): CARCITY_SERVER_PORT,\n"
    "CARCITY_SERVER_BIND, CARCITY_SERVER_REDIS, CARCITY_SERVER_ADVERTISE, CARCITY_SERVER_METRICS_PORT,\n"
    "CARCITY_SERVER_KEY_FILE, CARCITY_SERVER_THREADS, CARCITY_SERVER_BUSY_PLAYERS; an option on the\n"
    "command line wins.\n";

// The environment variables that stand for options, so a service's environment file can set
// them; the command line, read after them, overrides each.
const std::pair<const char*, const char*> kEnvironmentOptions[] = {
    {"CARCITY_SERVER_PORT", "--port"},         {"CARCITY_SERVER_BIND", "--bind"},
    {"CARCITY_SERVER_REDIS", "--redis"},       {"CARCITY_SERVER_ADVERTISE", "--advertise"},
    {"CARCITY_SERVER_METRICS_PORT", "--metrics-port"}, {"CARCITY_SERVER_KEY_FILE", "--key-file"},
    {"CARCITY_SERVER_THREADS", "--threads"},       {"CARCITY_SERVER_BUSY_PLAYERS", "--busy-players"},
};

namespace {
// The whole text must be the number: "12ab", "+5" and " 5" are refused, as is a value too big for
// long. "-5" does parse and is then stopped by the range, which is inclusive at both ends.
long number(const std::string& flag, const std::string& text, long low, long high) {
    long v = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || v < low || v > high)
        throw std::invalid_argument(flag + " takes a whole number from " + std::to_string(low) + " to " + std::to_string(high) +
                                    ", got \"" + text + "\"");
    return v;
}
} // namespace

// Counts the cores in the process's affinity mask, not those of the machine: under taskset with 4
// of 16 cores it gives 4. If the mask cannot be read the answer is 1, and it is never less, so
// there is at least one worker.
int usableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return std::max(1, CPU_COUNT(&set));
}

ServerLaunch parseServerOptions(const std::vector<std::string>& args, const Environment& environment) {
    ServerLaunch out;
    // Set before anything is parsed, so CARCITY_SERVER_THREADS and --threads can each replace it.
    out.server.threads = usableCores();
    for (const auto& [variable, flag] : kEnvironmentOptions) {
        const std::optional<std::string> value = environment(variable);
        // A variable set to nothing counts as not set, so a line such as CARCITY_SERVER_PORT= in a
        // service's file keeps the default instead of failing.
        if (!value || value->empty()) continue;
        try {
            parseInto(out, {flag, *value});
        } catch (const std::invalid_argument& e) {
            // Without the prefix the message would name a flag the user never typed. A bad port
            // reads: CARCITY_SERVER_PORT in the environment: --port takes a whole number from 0 to
            // 65535, got "x".
            throw std::invalid_argument(std::string(variable) + " in the environment: " + e.what());
        }
    }
    // Runs last and writes over what the environment set. A bad environment value has already
    // thrown by now, even if the command line would have replaced it.
    parseInto(out, args);
    return out;
}

ServerLaunch parseServerOptions(const std::vector<std::string>& args) {
    // The lookup is passed in as a function, so the other overload can be run with made-up
    // variables. Here a null from getenv becomes nullopt, and a value is copied into a string of
    // its own.
    return parseServerOptions(args, [](const char* name) -> std::optional<std::string> {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    });
}

// Writes each option as it is read, so a repeated one takes its last value, and after a throw
// `out` keeps the options that came before the bad one.
void parseInto(ServerLaunch& out, const std::vector<std::string>& args) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& flag = args[i];
        // These two take no value and do not end the parsing, so a wrong option later on the line
        // still throws instead of printing help.
        if (flag == "--help" || flag == "-h") {
            out.help = true;
            continue;
        }
        if (flag == "--version") {
            out.version = true;
            continue;
        }
        // The last word has nothing after it, and this test runs before the flag is looked up, so
        // the message has to cover both an unknown option and a known one without its value.
        if (i + 1 >= args.size()) throw std::invalid_argument(flag == "" ? "empty argument" : "unknown or incomplete option \"" + flag + "\"");
        // Takes the next word whatever it looks like, so "--max-rooms -5" reaches number() and is
        // refused with its range. The increment keeps the loop from reading the value as a flag.
        const std::string& value = args[++i];
        // The range given to number() is what makes each narrowing cast below lossless. In the
        // chain, --busy-load with "off" has to be tested before the numeric --busy-load, which
        // would refuse the word; a number there is a percentage, so 85 is stored as 0.85.
        if (flag == "--port") out.server.port = uint16_t(number(flag, value, 0, 65535));
        else if (flag == "--bind") out.server.bindAddress = value;
        else if (flag == "--max-rooms") out.server.maxRooms = int(number(flag, value, 1, 100000));
        else if (flag == "--max-players") out.server.maxPlayers = int(number(flag, value, 1, 1'000'000));
        else if (flag == "--threads") out.server.threads = int(number(flag, value, 1, 256));
        else if (flag == "--busy-load" && value == "off") out.server.refuseWhenBusy = false;
        else if (flag == "--busy-load") out.server.busyLoad = double(number(flag, value, 0, 1000)) / 100.0;
        else if (flag == "--busy-players") out.server.busyPlayers = int(number(flag, value, 0, 1'000'000));
        else if (flag == "--flush-micros") out.server.flushMicros = int(number(flag, value, 0, 20'000));
        else if (flag == "--max-per-address") {
            out.server.maxConnectionsPerAddress = int(number(flag, value, 1, 1'000'000));
            // Both limits follow from the connection limit: 32 gives 16 rooms and 4 reservations.
            // Whole-number division would give 0 for small limits, so 1 is the least: a limit of 1
            // still allows one of each.
            out.server.maxRoomsPerAddress = std::max(1, out.server.maxConnectionsPerAddress / 2);
            out.server.maxReservationsPerAddress = std::max(1, out.server.maxConnectionsPerAddress / 8);
        }
        else if (flag == "--redis") {
            network::parseRedisUrl(value); // refused here, with the reason, rather than at start
            out.server.redisUrl = value;
        } else if (flag == "--advertise") {
            // Only the command line can bring an empty value this far, as empty variables are
            // skipped earlier.
            if (value.empty()) throw std::invalid_argument("--advertise needs the host other nodes send players to");
            out.server.advertiseHost = value;
        } else if (flag == "--metrics-port") out.metricsPort = int(number(flag, value, 1, 65535));
        else if (flag == "--key-file") {
            // An empty path would look the same as no --key-file at all, and main would then start
            // without loading the key file.
            if (value.empty()) throw std::invalid_argument("--key-file needs a file path");
            out.keyFile = value;
        } else if (flag == "--stats") out.statsSeconds = double(number(flag, value, 1, 86400));
        else if (flag == "--log-level") {
            // The levels are ordered, and code compares against them: main prints its last message
            // from 1 up, so quiet silences it.
            if (value == "quiet") out.server.logLevel = 0;
            else if (value == "info") out.server.logLevel = 1;
            else if (value == "debug") out.server.logLevel = 2;
            else throw std::invalid_argument("--log-level takes quiet, info or debug, got \"" + value + "\"");
        } else {
            throw std::invalid_argument("unknown option \"" + flag + "\"");
        }
    }
}

} // namespace app
