#pragma once
// The server's figures for Prometheus: the text format, and a small HTTP responder that serves
// it on GET /metrics from a thread of its own.
#include "platform/network/room_server.h"

#include <atomic>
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

private:
    void serve();
    void answer(int client);

    int listener_ = -1, wake_[2] = {-1, -1};
    uint16_t port_ = 0;
    std::mutex mutex_;
    std::string text_;
    std::thread thread_;
};

} // namespace app
