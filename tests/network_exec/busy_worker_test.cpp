// A real carcity-server whose worker is full: a newcomer is refused with the busy code, a new
// room goes to the worker with room, and the seated players' updates go on.
#include "tests/support/child_process.h"
#include "../network/net_test_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace network;
using testsupport::Child;

TEST(BusyWorker, RefusesNewcomersWithTheBusyCodeWhileItsSeatedPlayersKeepTheirUpdates) {
    // Two seated players are all a worker takes: a cap known in advance, so the test does not
    // depend on how loaded the machine is.
    Child server({CARCITY_SERVER_EXE, "--port", "0", "--threads", "2", "--busy-players", "2", "--log-level", "quiet"});
    std::string line;
    ASSERT_TRUE(server.readLine(line));
    const auto ready = nlohmann::json::parse(line);
    ConnectSettings settings;
    settings.port = uint16_t(ready.at("listening").get<int>());
    settings.serverKey = keyFromHex(ready.at("publicKey").get<std::string>());

    nettest::Peers net;
    auto& host = net.add(settings, "Host");
    auto& guest = net.add(settings, "Guest");
    auto& late = net.add(settings, "Late");
    ASSERT_TRUE(net.until([&] { return host.client.connected() && guest.client.connected() && late.client.connected(); }));
    host.client.createRoom("Seated", {});
    ASSERT_TRUE(net.until([&] { return host.client.inRoom(); }));
    guest.client.joinRoom("Seated");
    ASSERT_TRUE(net.until([&] { return guest.client.inRoom(); })) << guest.rec.lastFailMessage;
    const uint16_t fullWorker = guest.client.settings().port;

    const int32_t view = host.client.room()->localNumber * 1'000'000 + 1;
    host.client.instantiate({view, "Netlyn Vehicles/Car3", host.client.room()->localNumber, host.client.room()->localNumber, false, {}, {}});
    int seq = 0;
    auto stream = [&](double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            ++seq;
            host.client.sendState(view, seq, {glm::vec3(float(seq), 0, 0)});
            net.settle(0.05);
        }
    };
    stream(0.5);
    ASSERT_GT(guest.rec.states, 0);

    late.client.joinRoom("Seated");
    ASSERT_TRUE(net.until([&] { return late.rec.failures > 0; })) << "a third player got a seat on a full worker";
    EXPECT_EQ(late.rec.lastFailCode, kServerBusy);
    EXPECT_EQ(late.rec.lastFailMessage.rfind("server busy", 0), 0u) << late.rec.lastFailMessage;
    EXPECT_TRUE(late.client.connected()) << "refused, not dropped";

    const int before = guest.rec.states;
    stream(1.0);
    EXPECT_GE(guest.rec.states - before, 15) << "about 20 states in the second after the refusal";
    EXPECT_TRUE(host.client.inRoom() && guest.client.inRoom());

    // A room of its own is made on the worker that has seats.
    late.client.createRoom("Elsewhere", {});
    ASSERT_TRUE(net.until([&] { return late.client.inRoom(); })) << late.rec.lastFailMessage;
    EXPECT_NE(late.client.settings().port, fullWorker);
}

TEST(BusyWorker, ABurstOfNewRoomsIsSeatedAtAPaceAndTheRestAreToldToComeBack) {
    // A worker seats only so many newcomers between two looks at its load, so a storm cannot
    // fill it before the load shows: the rest are told "server busy" and seated when they ask again.
    constexpr int kPlayers = 200;
    Child server({CARCITY_SERVER_EXE, "--port", "0", "--threads", "2", "--max-per-address", "1000", "--log-level", "quiet"});
    std::string line;
    ASSERT_TRUE(server.readLine(line));
    const auto ready = nlohmann::json::parse(line);
    ConnectSettings settings;
    settings.port = uint16_t(ready.at("listening").get<int>());
    settings.serverKey = keyFromHex(ready.at("publicKey").get<std::string>());

    nettest::Peers net;
    std::vector<nettest::Peer*> players;
    for (int i = 0; i < kPlayers; ++i) players.push_back(&net.add(settings, "P" + std::to_string(i)));
    ASSERT_TRUE(net.until([&] { return std::all_of(players.begin(), players.end(), [](auto* p) { return p->client.connected(); }); }));
    for (int i = 0; i < kPlayers; ++i) players[size_t(i)]->client.createRoom("Burst" + std::to_string(i), {});
    ASSERT_TRUE(net.until([&] {
        return std::all_of(players.begin(), players.end(), [](auto* p) { return p->client.inRoom() || p->rec.failures > 0; });
    }));
    const auto refused = std::count_if(players.begin(), players.end(), [](auto* p) { return !p->client.inRoom(); });
    EXPECT_GT(refused, kPlayers / 4) << "the burst came faster than two workers' pace";
    for (auto* p : players)
        if (!p->client.inRoom()) {
            EXPECT_EQ(p->rec.lastFailCode, kServerBusy) << p->rec.lastFailMessage;
        }

    // Asked again a little later, as a player would, everyone is seated.
    auto allSeated = [&] { return std::all_of(players.begin(), players.end(), [](auto* p) { return p->client.inRoom(); }); };
    for (int round = 0; round < 100 && !allSeated(); ++round) {
        net.settle(0.1);
        for (int i = 0; i < kPlayers; ++i)
            if (auto& c = players[size_t(i)]->client; c.state() == ClientState::ConnectedToMaster) c.createRoom("Burst" + std::to_string(i), {});
    }
    EXPECT_TRUE(allSeated());
    for (auto* p : players) EXPECT_FALSE(p->rec.saw("disconnected"));
}
