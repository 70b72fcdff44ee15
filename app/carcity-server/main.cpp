// carcity-server: the room server on its own. Prints {"listening": PORT, "publicKey": HEX} once it takes
// connections, figures every --stats seconds, and ends cleanly on SIGINT or SIGTERM.
#include "app/carcity-server/metrics.h"
#include "app/carcity-server/server_options.h"
#include "carcity/version.h"
#include "game/online/online_vocabulary.h"
#include "platform/network/wire.h"

#include <chrono>
#include <csignal>
#include <iostream>
#include <memory>

namespace {

// A signal handler may safely do very little, so this one only sets a flag of the type the
// language allows for it. The loop in main tests the flag before each pass and does the stopping
// itself.
volatile std::sig_atomic_t stopRequested = 0;
extern "C" void onSignal(int) { stopRequested = 1; }

void printStats(const network::ServerStats& s) {
    // Rates are totals divided by the seconds they cover. A span of zero counts as one second, so
    // the output never holds inf or nan, which JSON does not allow.
    const double secs = s.seconds > 0 ? s.seconds : 1;
    std::cout << "{\"stats\": {\"players\": " << s.players << ", \"rooms\": " << s.rooms
              << ", \"messagesInPerSecond\": " << double(s.messagesIn) / secs << ", \"messagesOutPerSecond\": " << double(s.messagesOut) / secs
              << ", \"bytesInPerSecond\": " << double(s.bytesIn) / secs << ", \"bytesOutPerSecond\": " << double(s.bytesOut) / secs
              << ", \"badMessages\": " << s.badMessages << ", \"droppedPackets\": " << s.droppedPackets << ", \"rateLimited\": " << s.rateLimited
              << ", \"kernelDrops\": " << s.kernelDrops << ", \"timedOut\": " << s.timedOut << ", \"refusedBusy\": " << s.refusedBusy
              << ", \"datagramsInPerSecond\": " << double(s.datagramsIn) / secs << ", \"datagramsOutPerSecond\": " << double(s.datagramsOut) / secs
              << ", \"workers\": " << s.workers << ", \"busyWorkers\": " << s.busyWorkers << ", \"maxLagMicros\": " << s.maxLagMicros
              << ", \"p50Micros\": " << s.p50Micros << ", \"p99Micros\": " << s.p99Micros << "}}" << std::endl;
}

} // namespace

int main(int argc, char** argv) {
    app::ServerLaunch launch;
    try {
        // A wrong command line ends with status 2, while a key file, server or metrics endpoint
        // that fails ends with 1, so a caller can tell the two apart.
        launch = app::parseServerOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::invalid_argument& e) {
        std::cerr << "carcity-server: " << e.what() << "\nRun \"carcity-server --help\" for the options." << std::endl;
        return 2;
    }
    if (launch.help) {
        std::cout << app::kServerUsage;
        return 0;
    }
    if (launch.version) {
        std::cout << "carcity-server " << carcity::kVersion << " (game version " << carcity::kGameVersion << ", wire format "
                  << int(network::kWireVersion) << ")" << std::endl;
        return 0;
    }
    try {
        // The keys must be in launch.server before the server is built from it below.
        if (!launch.keyFile.empty()) launch.server.keys = network::loadOrCreateKeyFile(launch.keyFile);
    } catch (const std::exception& e) {
        std::cerr << "carcity-server: " << e.what() << std::endl;
        return 1;
    }
    launch.server.vocabulary = game::online::vocabulary();
    network::RoomServer server(launch.server);
    try {
        server.start();
    } catch (const std::exception& e) {
        std::cerr << "carcity-server: " << e.what() << std::endl;
        return 1;
    }
    std::unique_ptr<app::MetricsEndpoint> metrics;
    // Port 0 leaves the pointer null, and the loop then skips the once-a-second figures
    // altogether.
    if (launch.metricsPort > 0) {
        try {
            metrics = std::make_unique<app::MetricsEndpoint>(launch.server.bindAddress, uint16_t(launch.metricsPort));
        } catch (const std::exception& e) {
            std::cerr << "carcity-server: " << e.what() << std::endl;
            return 1;
        }
    }
    // The handlers go in before the listening line is printed, so a parent process that waits for
    // that line can send SIGTERM at once and still get the clean stop.
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    std::cout << "{\"listening\": " << server.port() << ", \"publicKey\": \"" << network::keyToHex(server.publicKey()) << "\"}" << std::endl;
    auto lastStats = std::chrono::steady_clock::now(), lastMetrics = lastStats;
    // The baseline for the first rates: totals only grow, and each rate is the difference from the
    // totals of the update before.
    network::ServerTotals previous = server.totals();
    while (!stopRequested) {
        server.poll(50);
        const auto now = std::chrono::steady_clock::now();
        if (metrics && now - lastMetrics >= std::chrono::seconds(1)) {
            // The real time since the last update is the divisor, not a flat second: 2100 messages
            // over 1.05 s are shown as 2000 per second.
            const double secs = std::chrono::duration<double>(now - lastMetrics).count();
            lastMetrics = now;
            app::MetricsSnapshot m;
            m.totals = server.totals();
            m.messagesInPerSecond = double(m.totals.messagesIn - previous.messagesIn) / secs;
            m.messagesOutPerSecond = double(m.totals.messagesOut - previous.messagesOut) / secs;
            m.bytesInPerSecond = double(m.totals.bytesIn - previous.bytesIn) / secs;
            m.bytesOutPerSecond = double(m.totals.bytesOut - previous.bytesOut) / secs;
            previous = m.totals;
            metrics->update(m);
        }
        // This timer is separate from the metrics one, and statsSeconds of 0 turns it off. Both
        // are looked at only after poll returns, so figures can come a little late.
        if (launch.statsSeconds > 0 && std::chrono::duration<double>(now - lastStats).count() >= launch.statsSeconds) {
            lastStats = now;
            printStats(server.takeStats());
        }
    }
    // The metrics endpoint is still up here and answers with its last text until main returns; it
    // holds text of its own and never calls the server.
    server.stop();
    if (launch.server.logLevel >= 1) std::cerr << "carcity-server: stopped" << std::endl;
    return 0;
}
