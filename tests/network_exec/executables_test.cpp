// The real programs: carcity-server on a free port and three headless carcity players that meet
// in one room, driven by scripts that wait for one another.
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using testsupport::Child;

// The players' scripts, in a folder removed when the test program ends.
std::string writeScript(const std::string& name, const std::string& text) {
    static const testsupport::TempDir scripts("net-scripts");
    const auto path = scripts / (name + ".txt");
    std::ofstream(path) << text;
    return path.string();
}

} // namespace

TEST(NetworkExecutables, ThreePlayersMeetOnARealServer) {
    // The machine running the suite is busy with other tests: its load is not this server's.
    Child server({CARCITY_SERVER_EXE, "--port", "0", "--busy-load", "off", "--log-level", "quiet"});
    std::string line;
    ASSERT_TRUE(server.readLine(line));
    const auto ready = nlohmann::json::parse(line);
    const int port = ready.at("listening").get<int>();
    const std::string key = ready.at("publicKey").get<std::string>();
    const std::string address = "127.0.0.1:" + std::to_string(port);

    // Each looks once all three are in and everyone's properties are through, and leaves only
    // once everyone has looked: a slow player never finds the room emptying before its look.
    const std::string meet = "await players 3 60\nnet prop Seen true\nawait prop Seen true 60\nnet\n"
                             "net prop Done true\nawait prop Done true 60\n";
    const std::string host = writeScript("host",
        "net connect eu\nawait net ConnectedToMaster 60\nnet create Meet 6\nawait net Joined 60\n"
        "net prop IsPlayerReady true\n" + meet);
    const std::string guest = writeScript("guest",
        "net connect eu\nawait net ConnectedToMaster 60\nnet lobby\nawait room Meet 60\nnet join Meet\nawait net Joined 60\n" + meet);
    std::vector<std::unique_ptr<Child>> players;
    for (const std::string& script : {host, guest, guest})
        players.push_back(std::make_unique<Child>(std::vector<std::string>{
            CARCITY_EXE, "--headless", "--seed", "1", "--profile", ":memory:", "--server", address, "--server-key", key, "--script", script}));
    std::vector<nlohmann::json> nets;
    for (auto& p : players) {
        const auto lines = p->allLines();
        EXPECT_EQ(p->wait(), 0) << (lines.empty() ? "" : lines.back());
        ASSERT_FALSE(lines.empty());
        nets.push_back(nlohmann::json::parse(lines.back()).at("net"));
    }
    for (const auto& n : nets) {
        EXPECT_EQ(n["state"], "Joined");
        // The lobby's address, or another worker's port of the same server when it held the room.
        EXPECT_EQ(n["server"], nets[0]["server"]);
        EXPECT_EQ(n["server"].get<std::string>().rfind("127.0.0.1:", 0), 0u);
        EXPECT_EQ(n["room"]["name"], "Meet");
        EXPECT_EQ(n["room"]["master"], 1);
        ASSERT_EQ(n["room"]["players"].size(), 3u);
        EXPECT_EQ(n["room"]["players"][0]["props"]["IsPlayerReady"], true);
    }
    EXPECT_EQ(nets[0]["room"]["players"][0]["local"], true);
    EXPECT_EQ(server.signalAndWait(SIGTERM), 0);
    for (const auto& s : {host, guest}) std::filesystem::remove(s);
}
