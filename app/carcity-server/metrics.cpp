/*
 * Turns a snapshot of the server's figures into Prometheus text and answers HTTP scrapes with it.
 * The owner's thread calls update, which renders the text and swaps it in under a mutex; the
 * endpoint's own thread runs one poll loop over the listener, a wake pipe and the clients, and
 * copies that text into each answer. The text is the only changing state the two threads share. A
 * client moves from reading its request to sending its answer and is then closed. The destructor
 * wakes the loop through the pipe and joins the thread before it closes the descriptors.
 */
#include "app/carcity-server/metrics.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace app {

namespace {

// Writes a whole family with a single sample, so it cannot serve the histogram, which needs
// several samples under one HELP and TYPE.
void metric(std::ostringstream& out, const char* name, const char* type, const char* help, double value) {
    out << "# HELP " << name << ' ' << help << "\n# TYPE " << name << ' ' << type << '\n' << name << ' ' << value << '\n';
}

// Content-Length counts the bytes of the body. Connection: close is true to what serve does, which
// drops a client once its answer is out.
std::string response(const std::string& status, const std::string& type, const std::string& body) {
    return "HTTP/1.1 " + status + "\r\nContent-Type: " + type + "\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

} // namespace

std::string prometheusText(const MetricsSnapshot& m) {
    const network::ServerTotals& t = m.totals;
    std::ostringstream out;
    // The default of six digits would print 1234567 as 1.23457e+06 and make a growing counter look
    // stuck; twelve digits keep counts exact below a million million.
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
    // Prometheus uses base units, so microseconds become seconds: 2500 is written as 0.0025.
    metric(out, "carcity_loop_lag_seconds", "gauge", "The longest a worker was away from its socket over the last second.", t.lagMicros * 1e-6);
    out << "# HELP carcity_relay_seconds Time from a datagram's arrival to its replies handed to the socket.\n"
           "# TYPE carcity_relay_seconds histogram\n";
    // Buckets in this format are cumulative, each counting everything up to its bound. The counts
    // are written as they stand, so handledAtMost must already be cumulative and match
    // kBoundsMicros index for index.
    for (size_t i = 0; i < std::size(network::ServerTotals::kBoundsMicros); ++i)
        out << "carcity_relay_seconds_bucket{le=\"" << network::ServerTotals::kBoundsMicros[i] * 1e-6 << "\"} " << t.handledAtMost[i] << '\n';
    // The +Inf bucket has to equal the count, so both come from the same field.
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
    // Checked before the socket is made, so this throw has nothing to close. Host names are
    // refused too, as inet_pton takes only numeric addresses.
    if (inet_pton(AF_INET, address.c_str(), &a.sin_addr) != 1) throw std::runtime_error("metrics: \"" + address + "\" is not an IPv4 address");
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    // Lets a restarted server bind again while connections of the last run linger in TIME_WAIT.
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listener_, 16) != 0) {
        // The reason is saved first because close may change errno.
        const std::string why = std::strerror(errno);
        if (listener_ >= 0) close(listener_);
        throw std::runtime_error("metrics: cannot listen on " + where + ": " + why);
    }
    // Reads the bound address back, so port() gives the real number even when port 0 asked for a
    // free one.
    socklen_t size = sizeof a;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &size);
    port_ = ntohs(a.sin_port);
    if (pipe(wake_) != 0) throw std::runtime_error("metrics: pipe");
    // Filled with zero figures before the thread starts, so a scrape that comes ahead of the first
    // update still gets well-formed text. The thread comes last because it uses everything set up
    // above.
    text_ = prometheusText({});
    thread_ = std::thread([this] { serve(); });
}

MetricsEndpoint::~MetricsEndpoint() {
    // The byte makes the pipe readable, which ends a poll that may have no timeout. The join must
    // come before the closes, since serve uses these descriptors until it returns.
    if (write(wake_[1], "x", 1) < 0) {}
    if (thread_.joinable()) thread_.join();
    close(listener_);
    close(wake_[0]);
    close(wake_[1]);
}

void MetricsEndpoint::update(const MetricsSnapshot& m) {
    // Rendered before the lock is taken, so a scrape waits only for the move.
    std::string text = prometheusText(m);
    std::lock_guard lock(mutex_);
    text_ = std::move(text);
}

void MetricsEndpoint::serve() {
    // Every client has one deadline for its whole exchange, and none waits on another: the
    // sockets are non-blocking and served together, so a slow client only loses its own scrape.
    struct Client {
        int fd;
        Clock::time_point deadline;
        // An empty `out` means the request is still being read; once it holds text the client is
        // in its sending phase, and `sent` counts the bytes already gone.
        std::string in, out;
        size_t sent = 0;
    };
    std::vector<Client> clients;
    // Erasing moves later clients down and leaves references into the vector stale, so the code
    // must not touch `c` after a drop.
    auto drop = [&](size_t i) {
        close(clients[i].fd);
        clients.erase(clients.begin() + long(i));
    };
    for (;;) {
        // Rebuilt on each pass, with the listener at 0, the wake pipe at 1 and client i at i + 2.
        std::vector<pollfd> fds = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        int waitMs = -1;
        const auto now = Clock::now();
        for (const Client& c : clients) {
            fds.push_back({c.fd, short(c.out.empty() ? POLLIN : POLLOUT), 0});
            // The cast rounds down, so one is added: 0.4 ms left becomes 1 rather than 0, which
            // would make poll spin until the deadline. Time already past is clamped to 0, because
            // a negative timeout means wait for ever.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(c.deadline - now).count() + 1;
            waitMs = waitMs < 0 ? int(std::max<int64_t>(0, left)) : std::min(waitMs, int(std::max<int64_t>(0, left)));
        }
        if (poll(fds.data(), nfds_t(fds.size()), waitMs) < 0) continue;
        if (fds[1].revents) {
            for (Client& c : clients) close(c.fd);
            return;
        }
        // Walked from the back, so dropping a client leaves the earlier indexes as they were.
        for (size_t i = clients.size(); i-- > 0;) {
            Client& c = clients[i];
            const short ready = fds[i + 2].revents;
            // A hang-up with data still to read is not dropped here; the recv below gets those
            // bytes first.
            if (ready & (POLLERR | POLLHUP | POLLNVAL) && !(ready & POLLIN)) {
                drop(i);
                continue;
            }
            if (c.out.empty() && (ready & POLLIN)) {
                char buffer[2048];
                const ssize_t n = recv(c.fd, buffer, sizeof buffer, 0);
                if (n <= 0) {
                    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) drop(i);
                    continue;
                }
                c.in.append(buffer, size_t(n));
                // The blank line ends the headers, and a body is not looked at. The size test
                // stops a request that never ends; reply tells the two cases apart.
                if (c.in.find("\r\n\r\n") != std::string::npos || c.in.size() >= kMaxRequestBytes) c.out = reply(c.in);
            }
            // POLLIN is accepted as well, so an answer built just above is tried in the same pass.
            // A partial send advances `sent` and the rest goes out on later passes.
            if (!c.out.empty() && (ready & (POLLOUT | POLLIN))) {
                const ssize_t n = ::send(c.fd, c.out.data() + c.sent, c.out.size() - c.sent, MSG_NOSIGNAL);
                if (n > 0) c.sent += size_t(n);
                if ((n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) || c.sent == c.out.size()) {
                    drop(i);
                    continue;
                }
            }
        }
        const auto later = Clock::now();
        for (size_t i = clients.size(); i-- > 0;)
            if (later >= clients[i].deadline) drop(i);
        // Accepting comes after the client loop because a new client has no entry in fds. One is
        // taken per pass; others waiting make the next poll return at once.
        if (fds[0].revents & POLLIN) {
            const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd >= 0) {
                // Past the cap the oldest goes: a flood of idle connections cannot lock scrapers out.
                if (clients.size() >= kMaxClients) drop(0);
                clients.push_back({fd, later + kRequestDeadline, {}, {}, 0});
            }
        }
    }
}

std::string MetricsEndpoint::reply(const std::string& request) {
    const auto lineEnd = request.find("\r\n");
    // serve calls this without a blank line only when the size limit is reached, hence 431.
    if (lineEnd == std::string::npos || request.find("\r\n\r\n") == std::string::npos)
        return response("431 Request Header Fields Too Large", "text/plain", "too large\n");
    std::istringstream line(request.substr(0, lineEnd));
    std::string method, target, version;
    line >> method >> target >> version;
    // A line with fewer than three words leaves version empty, so it ends here as well.
    if (version.rfind("HTTP/1.", 0) != 0) return response("400 Bad Request", "text/plain", "not an HTTP/1 request\n");
    if (method != "GET" && method != "HEAD") return response("405 Method Not Allowed", "text/plain", "GET only\n");
    if (target != "/metrics" && target.rfind("/metrics?", 0) != 0) return response("404 Not Found", "text/plain", "see /metrics\n");
    std::string body;
    {
        std::lock_guard lock(mutex_);
        body = text_;
    }
    std::string out = response("200 OK", "text/plain; version=0.0.4; charset=utf-8", body);
    // HEAD gets the headers of a GET, Content-Length included, with the body cut off the end.
    if (method == "HEAD") out.resize(out.size() - body.size());
    return out;
}

} // namespace app
