// carcity-server --metrics-port: Prometheus text over HTTP, and plain refusals of anything else.
#include "tests/support/child_process.h"
#include "../network/net_test_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <regex>
#include <thread>

namespace {

using testsupport::Child;
using testsupport::freeTcpPort;

// One HTTP exchange on a fresh connection: the whole response.
// A timeout (seconds) gives up on an answer that does not come.
std::string http(uint16_t port, const std::string& request, int timeoutSeconds = 0) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    // With no timeout the socket stays blocking, so http() waits for as long as the server keeps
    // the connection open. With one, a recv that gets nothing in time returns -1, which ends the
    // read loop and hands back whatever came so far, possibly an empty string.
    if (timeoutSeconds > 0) {
        const timeval wait{timeoutSeconds, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    // An empty string stands for a failed connection. It begins with no status line, so the
    // callers' rfind(..., 0) checks fail on it without a separate error path.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return "";
    }
    ::send(fd, request.data(), request.size(), 0);
    std::string out;
    char buffer[4096];
    // The end of the response is the server closing the connection (recv gives 0), not a length
    // read from the headers. A server that kept the connection open would hold this loop until the
    // timeout, if there is one.
    for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;) out.append(buffer, size_t(n));
    close(fd);
    return out;
}

// Reads one sample out of the metrics text, or -1 when the series is not there, which no count or
// size can be. For "carcity_rooms" and a line "carcity_rooms 1" the second group holds "1" and the
// result is 1.
double value(const std::string& body, const std::string& series) {
    std::smatch m;
    // Braces, plus signs, dots and quotes in a series name get a backslash, so that a label such
    // as {le="+Inf"} is matched literally. The line start in front and the space behind keep "#
    // TYPE" lines and longer names with the same beginning from matching.
    const std::regex line("(^|\n)" + std::regex_replace(series, std::regex(R"([{}+."])"), R"(\$&)") + " ([0-9.e+-]+)");
    return std::regex_search(body, m, line) ? std::stod(m[2]) : -1;
}

} // namespace

TEST(ServerMetrics, ServesPrometheusTextOnGetMetricsAndRefusesOtherRequests) {
    // http() has to know the metrics port, so the test chooses it beforehand. The game port is
    // left to the system with 0 and read from the server's first line of output.
    const uint16_t metricsPort = freeTcpPort();
    Child server({CARCITY_SERVER_EXE, "--port", "0", "--metrics-port", std::to_string(metricsPort), "--log-level", "quiet"});
    std::string line;
    ASSERT_TRUE(server.readLine(line));
    const auto ready = nlohmann::json::parse(line);

    nettest::Peer player;
    network::ConnectSettings s;
    s.port = uint16_t(ready.at("listening").get<int>());
    s.serverKey = network::keyFromHex(ready.at("publicKey").get<std::string>());
    s.nickname = "Watched";
    player.client.connect(s);
    // Nothing moves on the client unless service() is called, so each wait is a bounded loop of
    // service calls. If the connection or the room never comes, the loops run out and the
    // assertion below reports it.
    for (int i = 0; i < 500 && !player.client.connected(); ++i) player.client.service(5);
    player.client.createRoom("Seen", {});
    for (int i = 0; i < 500 && !player.client.inRoom(); ++i) player.client.service(5);
    ASSERT_TRUE(player.client.inRoom());

    std::string body;
    // The figures may lag behind the room's creation, so the page is fetched up to 60 times, 100
    // ms apart, until it shows one room. The empty body gives -1 at first, so at least one request
    // is made.
    for (int i = 0; i < 60 && value(body, "carcity_rooms") != 1; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // The player must go on being serviced between scrapes, or its connection could lapse and
        // take the room with it.
        player.client.service(0);
        const std::string reply = http(metricsPort, "GET /metrics HTTP/1.1\r\nHost: localhost\r\n\r\n");
        ASSERT_EQ(reply.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << reply;
        EXPECT_NE(reply.find("Content-Type: text/plain; version=0.0.4"), std::string::npos);
        body = reply.substr(reply.find("\r\n\r\n") + 4);
        std::smatch length;
        ASSERT_TRUE(std::regex_search(reply, length, std::regex("Content-Length: ([0-9]+)")));
        // Content-Length counts the bytes after the blank line, so it must equal the size of the
        // body cut out above.
        EXPECT_EQ(std::stoul(length[1]), body.size());
    }
    EXPECT_EQ(value(body, "carcity_players"), 1);
    EXPECT_EQ(value(body, "carcity_rooms"), 1);
    EXPECT_GE(value(body, "carcity_messages_received_total"), 2) << "Hello and CreateRoom";
    EXPECT_GT(value(body, "carcity_bytes_sent_total"), 0);
    EXPECT_EQ(value(body, "carcity_dropped_packets_total"), 0);
    EXPECT_NE(body.find("# TYPE carcity_relay_seconds histogram"), std::string::npos);
    // Histogram buckets are cumulative: the +Inf bucket holds every observation and so equals the
    // count, while a bucket with a lower bound can at most reach it.
    const double handled = value(body, "carcity_relay_seconds_count");
    EXPECT_GE(handled, 2);
    EXPECT_EQ(value(body, "carcity_relay_seconds_bucket{le=\"+Inf\"}"), handled);
    EXPECT_LE(value(body, "carcity_relay_seconds_bucket{le=\"5e-05\"}"), handled);

    const struct {
        const char* request;
        const char* status;
    } refusals[] = {
        {"GET / HTTP/1.1\r\n\r\n", "HTTP/1.1 404 "},
        {"POST /metrics HTTP/1.1\r\nContent-Length: 0\r\n\r\n", "HTTP/1.1 405 "},
        {"hello\r\n\r\n", "HTTP/1.1 400 "},
    };
    // The expected texts end after the status code and a space, so the wording of the reason is
    // left open. Each request gets a connection of its own.
    for (const auto& r : refusals) EXPECT_EQ(http(metricsPort, r.request).rfind(r.status, 0), 0u) << r.request;
    const std::string head = http(metricsPort, "HEAD /metrics HTTP/1.1\r\n\r\n");
    EXPECT_EQ(head.substr(head.find("\r\n\r\n") + 4), "") << "HEAD has no body";
    EXPECT_EQ(server.signalAndWait(SIGTERM), 0);
}

TEST(ServerMetrics, OneSlowClientHoldsNoScrapeBack) {
    const uint16_t metricsPort = freeTcpPort();
    Child server({CARCITY_SERVER_EXE, "--port", "0", "--metrics-port", std::to_string(metricsPort), "--log-level", "quiet"});
    std::string line;
    ASSERT_TRUE(server.readLine(line));
    // A client that sends its request a byte every 1.5 s.
    const int slow = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(metricsPort);
    ASSERT_EQ(::connect(slow, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    // Set by the thread when its send fails and by the test when it is done; either way the
    // thread's loop stops.
    std::atomic<bool> closed{false};
    std::thread trickle([&] {
        const std::string request = "GET /metrics HTTP/1.1\r\n\r\n";
        for (size_t i = 0; i < request.size() && !closed; ++i) {
            // Without MSG_NOSIGNAL, writing to a connection the server has closed would raise
            // SIGPIPE and end the whole test program. The request has 25 bytes, so its last one
            // would go out only after 36 s.
            if (::send(slow, &request[i], 1, MSG_NOSIGNAL) <= 0) closed = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        }
    });
    // Gives the first byte time to arrive, so that the server already has the slow client on its
    // hands when the scrapes begin.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (int i = 0; i < 3; ++i) {
        const std::string reply = http(metricsPort, "GET /metrics HTTP/1.1\r\nHost: x\r\n\r\n", 1);
        EXPECT_EQ(reply.rfind("HTTP/1.1 200 OK", 0), 0u) << "scrape " << i << " waited for the slow client";
    }
    // The slow one is cut off at its deadline, well before its request is done.
    timeval wait{4, 0};
    setsockopt(slow, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    char c;
    EXPECT_LE(recv(slow, &c, 1, 0), 0);
    // The flag goes up before the join, so the thread ends after its current pause instead of
    // sending the rest. The socket is closed only after the join, because the thread may still be
    // sending on it.
    closed = true;
    trickle.join();
    close(slow);
}
