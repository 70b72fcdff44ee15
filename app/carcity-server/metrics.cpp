#include "app/carcity-server/metrics.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <sstream>
#include <stdexcept>

namespace app {

namespace {

void metric(std::ostringstream& out, const char* name, const char* type, const char* help, double value) {
    out << "# HELP " << name << ' ' << help << "\n# TYPE " << name << ' ' << type << '\n' << name << ' ' << value << '\n';
}

std::string response(const std::string& status, const std::string& type, const std::string& body) {
    return "HTTP/1.1 " + status + "\r\nContent-Type: " + type + "\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

void sendAll(int fd, const std::string& data) {
    size_t sent = 0;
    while (sent < data.size()) {
        const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += size_t(n);
    }
}

} // namespace

std::string prometheusText(const MetricsSnapshot& m) {
    const network::ServerTotals& t = m.totals;
    std::ostringstream out;
    out.precision(12);
    metric(out, "carcity_players", "gauge", "Players connected to this node.", t.players);
    metric(out, "carcity_rooms", "gauge", "Rooms on this node.", t.rooms);
    metric(out, "carcity_cluster_players", "gauge", "Players on every node of the cluster.", t.clusterPlayers);
    metric(out, "carcity_cluster_rooms", "gauge", "Rooms on every node of the cluster.", t.clusterRooms);
    metric(out, "carcity_messages_received_total", "counter", "Messages received.", double(t.messagesIn));
    metric(out, "carcity_messages_sent_total", "counter", "Messages sent.", double(t.messagesOut));
    metric(out, "carcity_bytes_received_total", "counter", "Bytes received.", double(t.bytesIn));
    metric(out, "carcity_bytes_sent_total", "counter", "Bytes sent.", double(t.bytesOut));
    metric(out, "carcity_messages_received_per_second", "gauge", "Messages received over the last second.", m.messagesInPerSecond);
    metric(out, "carcity_messages_sent_per_second", "gauge", "Messages sent over the last second.", m.messagesOutPerSecond);
    metric(out, "carcity_bytes_received_per_second", "gauge", "Bytes received over the last second.", m.bytesInPerSecond);
    metric(out, "carcity_bytes_sent_per_second", "gauge", "Bytes sent over the last second.", m.bytesOutPerSecond);
    metric(out, "carcity_bad_messages_total", "counter", "Messages refused on arrival.", double(t.badMessages));
    metric(out, "carcity_rate_limited_messages_total", "counter", "Messages dropped by the rate limit.", double(t.rateLimited));
    metric(out, "carcity_dropped_packets_total", "counter", "Packets that did not open, replays and plain packets.", double(t.droppedPackets));
    metric(out, "carcity_kernel_dropped_datagrams_total", "counter", "Datagrams the kernel dropped before the server read them.", double(t.kernelDrops));
    metric(out, "carcity_timed_out_total", "counter", "Connections that ended without a goodbye.", double(t.timedOut));
    metric(out, "carcity_refused_busy_total", "counter", "New rooms and joins refused while a worker was busy.", double(t.refusedBusy));
    metric(out, "carcity_datagrams_received_total", "counter", "UDP datagrams received.", double(t.datagramsIn));
    metric(out, "carcity_datagrams_sent_total", "counter", "UDP datagrams sent.", double(t.datagramsOut));
    metric(out, "carcity_workers", "gauge", "Relay workers.", t.workers);
    metric(out, "carcity_busy_workers", "gauge", "Relay workers taking no new rooms or players.", t.busyWorkers);
    metric(out, "carcity_loop_lag_seconds", "gauge", "The longest a worker was away from its socket over the last second.", t.lagMicros * 1e-6);
    out << "# HELP carcity_relay_seconds Time from a datagram's arrival to its replies handed to the socket.\n"
           "# TYPE carcity_relay_seconds histogram\n";
    for (size_t i = 0; i < std::size(network::ServerTotals::kBoundsMicros); ++i)
        out << "carcity_relay_seconds_bucket{le=\"" << network::ServerTotals::kBoundsMicros[i] * 1e-6 << "\"} " << t.handledAtMost[i] << '\n';
    out << "carcity_relay_seconds_bucket{le=\"+Inf\"} " << t.handled << '\n'
        << "carcity_relay_seconds_sum " << t.handlingSeconds << '\n'
        << "carcity_relay_seconds_count " << t.handled << '\n';
    return out.str();
}

MetricsEndpoint::MetricsEndpoint(const std::string& address, uint16_t port) {
    const std::string where = address + ":" + std::to_string(port);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    if (inet_pton(AF_INET, address.c_str(), &a.sin_addr) != 1) throw std::runtime_error("metrics: \"" + address + "\" is not an IPv4 address");
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listener_, 16) != 0) {
        const std::string why = std::strerror(errno);
        if (listener_ >= 0) close(listener_);
        throw std::runtime_error("metrics: cannot listen on " + where + ": " + why);
    }
    socklen_t size = sizeof a;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &size);
    port_ = ntohs(a.sin_port);
    if (pipe(wake_) != 0) throw std::runtime_error("metrics: pipe");
    text_ = prometheusText({});
    thread_ = std::thread([this] { serve(); });
}

MetricsEndpoint::~MetricsEndpoint() {
    if (write(wake_[1], "x", 1) < 0) {}
    if (thread_.joinable()) thread_.join();
    close(listener_);
    close(wake_[0]);
    close(wake_[1]);
}

void MetricsEndpoint::update(const MetricsSnapshot& m) {
    std::string text = prometheusText(m);
    std::lock_guard lock(mutex_);
    text_ = std::move(text);
}

void MetricsEndpoint::serve() {
    for (;;) {
        pollfd fds[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) continue;
        if (fds[1].revents) return;
        if (!(fds[0].revents & POLLIN)) continue;
        const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        answer(client);
        close(client);
    }
}

void MetricsEndpoint::answer(int client) {
    // One request per connection; a client that sends nothing in 2 s is dropped, so a stuck
    // scraper cannot hold the next one back for long.
    const timeval timeout{2, 0};
    setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    std::string request;
    char buffer[2048];
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 8192) {
        const ssize_t n = recv(client, buffer, sizeof buffer, 0);
        if (n <= 0) return;
        request.append(buffer, size_t(n));
    }
    const auto lineEnd = request.find("\r\n");
    if (lineEnd == std::string::npos) return sendAll(client, response("431 Request Header Fields Too Large", "text/plain", "too large\n"));
    std::istringstream line(request.substr(0, lineEnd));
    std::string method, target, version;
    line >> method >> target >> version;
    if (version.rfind("HTTP/1.", 0) != 0) return sendAll(client, response("400 Bad Request", "text/plain", "not an HTTP/1 request\n"));
    if (method != "GET" && method != "HEAD") return sendAll(client, response("405 Method Not Allowed", "text/plain", "GET only\n"));
    if (target != "/metrics" && target.rfind("/metrics?", 0) != 0) return sendAll(client, response("404 Not Found", "text/plain", "see /metrics\n"));
    std::string body;
    {
        std::lock_guard lock(mutex_);
        body = text_;
    }
    std::string reply = response("200 OK", "text/plain; version=0.0.4; charset=utf-8", body);
    if (method == "HEAD") reply.resize(reply.size() - body.size());
    sendAll(client, reply);
}

} // namespace app
