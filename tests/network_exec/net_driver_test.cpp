// The driver's network commands on in-process games: two players meet through a script each.
#include "platform/driver/driver.h"
#include "platform/network/network_service.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>
#include <thread>

namespace {

// A small world for one player: the network types, and a single scene whose only object, Sign,
// gives the "until" commands something to read. The server's address and key are put in the
// settings here, before a script says "net connect".
std::unique_ptr<engine::World> game(const network::ServerThread& server) {
    engine::WorldConfig config;
    config.modules = {network::registerNetworkTypes};
    auto world = std::make_unique<engine::World>(std::move(config));
    // The builder has to be registered before loadSceneNow asks for the scene by name.
    world->addSceneBuilder("Lobby", [](engine::World& w) { w.createObject("Sign"); });
    world->loadSceneNow("Lobby");
    network::netOf(*world).settings().override_ = network::ServerAddress{"127.0.0.1", server.port()};
    network::netOf(*world).settings().serverKey = server.publicKey();
    return world;
}

// What a script left behind: the driver's status, 0 for success, and its output with one JSON
// value per line. After a failure the last line carries the "error" text.
struct ScriptRun {
    int status = 0;
    std::vector<nlohmann::json> lines;
};

// Runs a whole script and returns only when it has ended, so players that wait for one another
// need a thread each. Every output line must be valid JSON, otherwise the parse throws.
ScriptRun run(engine::World& world, const std::string& script) {
    std::istringstream in(script);
    std::ostringstream out;
    ScriptRun r;
    r.status = driver::runScript(world, in, out);
    std::istringstream lines(out.str());
    std::string line;
    while (std::getline(lines, line)) r.lines.push_back(nlohmann::json::parse(line));
    return r;
}

// Port 0 lets the system pick a free port, which game() then asks the server for, so tests can run
// side by side.
network::ServerOptions quietServer() {
    network::ServerOptions o;
    o.port = 0;
    o.logLevel = 0;
    o.refuseWhenBusy = false; // a busy test machine is not the server's load
    return o;
}

} // namespace

TEST(NetDriver, TwoScriptsMeetAndWaitForEachOther) {
    network::ServerThread server(quietServer());
    auto host = game(server);
    auto guest = game(server);
    // Written by the host's thread and read here only after the join, so it needs no lock.
    ScriptRun hostRun;
    std::thread hostThread([&] {
        hostRun = run(*host, "net connect\nawait net ConnectedToMaster 60\nnet create Meet 2 1000\nawait players 2 60\n"
                             "net spawn \"Netlyn Vehicles/Car7\"\nnet prop IsPlayerReady true\nnet prop Seen true\nawait prop Seen true 60\nnet\n");
    });
    // The host stays until the guest has seen its car.
    const ScriptRun guestRun = run(*guest, "net connect\nawait net ConnectedToMaster 60\nnet lobby\nawait room Meet 60\nnet join Meet\n"
                                     "await net Joined 60\nuntil \"#Car7(Clone).activeSelf\" true 60\nnet prop Seen true\nawait prop Seen true 60\nnet\n");
    hostThread.join();
    ASSERT_EQ(hostRun.status, 0) << hostRun.lines.back().dump();
    ASSERT_EQ(guestRun.status, 0) << guestRun.lines.back().dump();
    // Players are listed in seat order: the host who created the room is at index 0 and the guest
    // at index 1, which is why the guest finds itself "local" there. The one object is the host's
    // car.
    const auto& seen = guestRun.lines.back()["net"];
    EXPECT_EQ(seen["room"]["name"], "Meet");
    EXPECT_EQ(seen["room"]["maxPlayers"], 2);
    EXPECT_EQ(seen["objects"], 1);
    EXPECT_EQ(seen["room"]["players"][1]["local"], true);
    EXPECT_EQ(hostRun.lines.back()["net"]["room"]["players"][0]["props"]["IsPlayerReady"], true);
}

TEST(NetDriver, BadArgumentsAndTimeoutsSayWhatIsWrong) {
    network::ServerThread server(quietServer());
    auto world = game(server);
    // Each script must fail with an error that contains the given fragment. No case connects, so
    // one world serves them all and the state stays Disconnected, as several of the fragments
    // expect. The waits are 0.05 long to keep the timeouts short.
    struct Case { const char* script; const char* error; } cases[] = {
        {"net loss 101", "percentage from 0 to 100"},
        {"net lag -5", "milliseconds from 0 to 10000"},
        {"net create", "usage: net create NAME"},
        {"net create Early", "not possible now (state Disconnected)"},
        {"net frobnicate", "unknown net command \"frobnicate\""},
        {"await net Joined 0.05", "network state Joined not reached (state: Disconnected)"},
        {"await players 2 0.05", "2 players not in the room (0, not in a room)"},
        {"await prop Seen true 0.05", "property \"Seen\" not true for every player: not in a room"},
        {"await prop Seen", "usage: await prop KEY VALUE"},
        {"await net Joined 1 2", "usage: await"},
        {"until #Sign.activeSelf false 0.05", "#Sign.activeSelf is not false after"},
        {"until #Nobody.activeSelf true 0.05", "(last: "},
    };
    for (const Case& c : cases) {
        const ScriptRun r = run(*world, c.script);
        EXPECT_EQ(r.status, driver::kScriptFailed) << c.script;
        // Guards the call to back() below, which needs at least one line.
        ASSERT_FALSE(r.lines.empty()) << c.script;
        EXPECT_NE(r.lines.back()["error"].get<std::string>().find(c.error), std::string::npos) << c.script << ": " << r.lines.back().dump();
    }
}

TEST(NetDriver, DropThenRejoinTakesTheSameSeat) {
    network::ServerThread server(quietServer());
    auto a = game(server);
    auto b = game(server);
    // The first script ends only once its player is in the room, so the second can join Keep by
    // name without waiting for the room list. That is why no thread is needed here.
    ASSERT_EQ(run(*a, "net connect\nawait net ConnectedToMaster 60\nnet create Keep 6 60000\nawait net Joined 60\n").status, 0);
    const ScriptRun r = run(*b, "net connect\nawait net ConnectedToMaster 60\nnet join Keep\nawait net Joined 60\n"
                          "net drop\nawait net Disconnected 60\nnet rejoin\nawait net Joined 60\nnet\n");
    ASSERT_EQ(r.status, 0) << r.lines.back().dump();
    // After the drop and the rejoin the second player must hold number 2 again. A new seat beside
    // the old one would show up as a third player.
    EXPECT_EQ(r.lines.back()["net"]["room"]["players"].size(), 2u);
    EXPECT_EQ(r.lines.back()["net"]["room"]["players"][1]["number"], 2);
}
