#pragma once
// The server's figures for Prometheus: the text format, and a small HTTP responder that serves
// it on GET /metrics from a thread of its own, many clients at once, each within a deadline.
#include "platform/network/room_server.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

namespace app {

struct MetricsSnapshot {
    network::ServerTotals totals;
    // Over the last second.
    double messagesInPerSecond = 0, messagesOutPerSecond = 0, bytesInPerSecond = 0, bytesOutPerSecond = 0;
};

std::string prometheusText(const MetricsSnapshot& m);

class MetricsEndpoint {
public:
    // Listens on address:port (TCP); throws std::runtime_error naming the address when it cannot.
    MetricsEndpoint(const std::string& address, uint16_t port);
    ~MetricsEndpoint();
    MetricsEndpoint(const MetricsEndpoint&) = delete;
    MetricsEndpoint& operator=(const MetricsEndpoint&) = delete;
    uint16_t port() const { return port_; }
    void update(const MetricsSnapshot& m);

    // A whole exchange (request in, answer out) gets this long.
    static constexpr std::chrono::milliseconds kRequestDeadline{2000};
    static constexpr size_t kMaxClients = 64;
    static constexpr size_t kMaxRequestBytes = 8192;

private:
    using Clock = std::chrono::steady_clock;
    void serve();
    // The answer to a whole request (its header ended) or to one too long.
    std::string reply(const std::string& request);

    int listener_ = -1, wake_[2] = {-1, -1};
    uint16_t port_ = 0;
    std::mutex mutex_;
    std::string text_;
    std::thread thread_;
};

} // namespace app
