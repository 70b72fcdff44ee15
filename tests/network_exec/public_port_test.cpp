// A real carcity-server with several workers: every worker greets on the public port, so the
// process takes more connections there than one ENet host has slots for.
#include "tests/support/child_process.h"
#include "../network/net_test_support.h"
#include "platform/network/enet_setup.h"

#include <enet/enet.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace network;
using testsupport::Child;

namespace {
constexpr int kHostSlots = 4095; // the most peers one ENet host holds

// Plain ENet connections that only hold their slot (they never say Hello), asked for a few
// hundred at a time so that no socket's queue overflows with the answers. The kernel spreads
// connections over the workers by their source address and port: a socket's peers all land on
// one worker, so the crowd comes from many sockets, as players do.
struct Crowd {
    std::vector<ENetHost*> hosts;
    ENetAddress to{};
    int asked = 0, connected = 0;
    Crowd(uint16_t port, int count, int perHost) {
        ensureEnet();
        enet_address_set_host_ip(&to, "127.0.0.1");
        to.port = port;
        for (int left = count; left > 0; left -= perHost) {
            ENetHost* h = enet_host_create(nullptr, size_t(std::min(left, perHost)), kChannelCount, 0, 0);
            if (!h) throw std::runtime_error("client host");
            enet_socket_set_option(h->socket, ENET_SOCKOPT_RCVBUF, 4 * 1024 * 1024);
            hosts.push_back(h);
        }
    }
    ~Crowd() {
        for (ENetHost* h : hosts) {
            for (size_t i = 0; i < h->peerCount; ++i) enet_peer_reset(&h->peers[i]);
            enet_host_destroy(h);
        }
    }
    void askMore(int count) {
        for (ENetHost* h : hosts)
            for (int n = 0; n < count && enet_host_connect(h, &to, kChannelCount, 0); ++n) ++asked;
    }
    void service() {
        ENetEvent e;
        for (ENetHost* h : hosts)
            while (enet_host_service(h, &e, 0) > 0) {
                if (e.type == ENET_EVENT_TYPE_CONNECT) ++connected;
                else if (e.type == ENET_EVENT_TYPE_DISCONNECT) --connected;
                else if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
            }
    }
};
} // namespace

TEST(PublicPort, TwoWorkersTakeMoreConnectionsOnThePortThanOneHostHoldsAndStillSeatTheNextPlayer) {
    const int crowd = kHostSlots + 200;
    Child server({CARCITY_SERVER_EXE, "--port", "0", "--threads", "2", "--max-players", "6000", "--max-per-address", "6000",
                  "--busy-load", "off", "--log-level", "quiet"});
    std::string line;
    ASSERT_TRUE(server.readLine(line));
    const auto ready = nlohmann::json::parse(line);
    ConnectSettings settings;
    settings.port = uint16_t(ready.at("listening").get<int>());
    settings.serverKey = keyFromHex(ready.at("publicKey").get<std::string>());

    Crowd waiting(settings.port, crowd, 64);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (waiting.connected < crowd && std::chrono::steady_clock::now() < end) {
        if (waiting.asked - waiting.connected < 256) waiting.askMore(4);
        waiting.service();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(waiting.connected, crowd) << "connections on one port beyond one host's slots";

    // With the crowd still holding its slots, a player is greeted and seated; his seat is on a
    // worker's own port, not at the door.
    nettest::Peers net;
    auto& player = net.add(settings, "Next");
    ASSERT_TRUE(net.until([&] { waiting.service(); return player.client.connected(); }, 10)) << player.client.lastRefusal();
    player.client.createRoom("AfterTheCrowd", {});
    ASSERT_TRUE(net.until([&] { waiting.service(); return player.client.inRoom(); }, 10)) << player.rec.lastFailMessage;
    EXPECT_NE(player.client.settings().port, settings.port);
}

TEST(PublicPort, ASecondServerOnAPortInUseIsRefusedRatherThanSharingIt) {
    // The workers' sockets share the port with one another only: another server asking for the
    // same port must fail to start, not take a share of its players.
    Child first({CARCITY_SERVER_EXE, "--port", "0", "--threads", "2", "--log-level", "quiet"});
    std::string line;
    ASSERT_TRUE(first.readLine(line));
    const std::string port = std::to_string(nlohmann::json::parse(line).at("listening").get<int>());
    Child second({CARCITY_SERVER_EXE, "--port", port, "--threads", "2", "--log-level", "quiet"});
    const bool listening = second.readLine(line);
    EXPECT_FALSE(listening) << "a second server listening on " << port << ": " << line;
    if (!listening) {
        EXPECT_NE(second.wait(), 0);
    }
}
