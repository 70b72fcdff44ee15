// An online run recorded by one of three players on a real carcity-server, replayed after the
// server is gone: every message it took in comes from the file.
#include "tests/replay/replay_support.h"
#include "tests/support/child_process.h"

#include <nlohmann/json.hpp>

namespace replay::testing {
namespace {

TEST(OnlineReplay, TheHostsRecordingOfAThreePlayerRoomReplaysWithNoServer) {
    testsupport::TempDir dir("replay-online");
    std::string record, key;
    {
        // The machine running the suite is busy with other tests: its load is not this server's.
        testsupport::Child server({CARCITY_SERVER_EXE, "--port", "0", "--busy-load", "off", "--log-level", "quiet"});
        std::string line;
        ASSERT_TRUE(server.readLine(line));
        const auto ready = nlohmann::json::parse(line);
        const std::string address = "127.0.0.1:" + std::to_string(ready.at("listening").get<int>());
        key = ready.at("publicKey").get<std::string>();
        std::vector<std::unique_ptr<testsupport::Child>> players;
        for (const char* who : {"host", "guest", "late"}) {
            std::vector<std::string> args = {CARCITY_EXECUTABLE, "--headless", "--profile", ":memory:", "--server", address, "--server-key", key,
                                             "--script", std::string(CARCITY_SOURCE_DIR "/examples/online_road/") + who + ".txt"};
            if (std::string(who) == "host") args.insert(args.end(), {"--record", (dir / "host.replay").string()});
            players.push_back(std::make_unique<testsupport::Child>(args));
        }
        std::vector<std::string> hostLines = players[0]->allLines();
        for (auto& p : players) {
            const std::vector<std::string> lines = p->allLines();
            EXPECT_EQ(p->wait(), 0) << (lines.empty() ? "" : lines.back());
        }
        for (const std::string& l : hostLines) record += l;
        EXPECT_EQ(server.signalAndWait(SIGTERM), 0);
    }
    const Replay r = readBack(dir / "host.replay");
    size_t messages = 0;
    for (const Event& e : r.events) messages += e.kind == EventKind::Traffic;
    EXPECT_GT(messages, 50u) << "the room's traffic is in the file";

    const Launch played = carcity(dir, "--headless --replay " + quoted(dir / "host.replay"));
    EXPECT_EQ(played.status, 0) << played.err;
    EXPECT_EQ(played.out, record);
    EXPECT_NE(played.err.find("every checkpoint equal"), std::string::npos) << played.err;
}

} // namespace
} // namespace replay::testing
