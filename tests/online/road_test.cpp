// The online road of examples/online_road played by the real programs: a carcity-server and
// three headless players, each driven by its own script.
#include "tests/support/child_process.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace {

using Json = nlohmann::json;
using testsupport::Child;

// Every answer a player printed, one JSON object a line.
std::vector<Json> answersOf(Child& c) {
    std::vector<Json> out;
    for (const std::string& line : c.allLines()) out.push_back(Json::parse(line));
    return out;
}

// The answers of one kind, in order: "pref", "tagged", "net", "address".
std::vector<Json> of(const std::vector<Json>& answers, const std::string& kind) {
    std::vector<Json> out;
    for (const Json& a : answers)
        if (a.contains(kind)) out.push_back(a);
    return out;
}

int countOf(const Json& tagged, const std::string& name) {
    int n = 0;
    for (const Json& x : tagged["names"]) n += x == name ? 1 : 0;
    return n;
}

} // namespace

TEST(OnlineRoad, ThreePlayersMeetPlayAndHandTheRoomOn) {
    // The machine running the suite is busy with other tests: its load is not this server's.
    Child server({CARCITY_SERVER_EXE, "--port", "0", "--busy-load", "off", "--log-level", "quiet"});
    std::string first;
    ASSERT_TRUE(server.readLine(first));
    const Json listening = Json::parse(first);
    ASSERT_TRUE(listening.contains("listening"));
    const std::string address = "127.0.0.1:" + std::to_string(listening["listening"].get<int>());
    const std::string key = listening["publicKey"].get<std::string>();
    std::vector<std::unique_ptr<Child>> players;
    for (const char* script : {"host", "guest", "late"})
        players.push_back(std::make_unique<Child>(std::vector<std::string>{CARCITY_EXE, "--headless", "--seed", "1", "--profile", ":memory:", "--server", address,
                                                                         "--server-key", key, "--script", std::string(CARCITY_EXAMPLES_DIR) + "/online_road/" + script + ".txt"}));
    std::vector<std::vector<Json>> runs;
    for (auto& p : players) {
        runs.push_back(answersOf(*p));
        EXPECT_EQ(p->wait(), 0) << (runs.back().empty() ? Json() : runs.back().back());
        for (const Json& a : runs.back()) EXPECT_FALSE(a.contains("error")) << a;
    }
    EXPECT_EQ(server.signalAndWait(SIGTERM), 0);
    const auto &host = runs[0], &guest = runs[1], &late = runs[2];

    // One car per player, everywhere.
    ASSERT_EQ(of(host, "tagged").size(), 1u);
    EXPECT_EQ(of(host, "tagged")[0]["names"].size(), 2u);
    ASSERT_EQ(of(late, "tagged").size(), 1u);
    EXPECT_EQ(of(late, "tagged")[0]["names"].size(), 3u);

    // Ana's rocket is counted; her car took a room pickup: she is paid, Bora is not, and it is
    // gone from Bora's room too.
    const auto hostPrefs = of(host, "pref");
    ASSERT_EQ(hostPrefs.size(), 3u);
    EXPECT_EQ(hostPrefs[0]["value"], 24);
    EXPECT_EQ(hostPrefs[1]["value"], 1);
    EXPECT_EQ(hostPrefs[2]["value"], 500);
    ASSERT_EQ(of(guest, "pref").size(), 1u);
    EXPECT_EQ(of(guest, "pref")[0]["value"], 0);
    const auto pickups = of(guest, "tagged");
    ASSERT_EQ(pickups.size(), 2u);
    EXPECT_EQ(countOf(pickups[1], "Money_Tavik(Clone)"), countOf(pickups[0], "Money_Tavik(Clone)") - 1);

    // Everybody sees the others' cars as saved (Bora waited for Ana's in his script), the
    // latecomer too; the siren as Bora switched it; the last four chat lines in order.
    ASSERT_EQ(of(host, "address").size(), 1u);
    EXPECT_EQ(of(host, "address")[0]["value"], "solid/#e8177f");
    const auto seen = of(late, "address");
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0]["value"], false);
    std::vector<std::string> lines;
    for (const Json& line : seen[1]["value"]) lines.push_back(line["text"]);
    EXPECT_EQ(lines, (std::vector<std::string>{"Ana : hello 2", "Ana : hello 3", "Ana : hello 4", "Ana : hello 5"}));

    // Cem drops and is taken back into his own seat; Ana leaves and Bora runs the room.
    const auto cem = of(late, "net");
    ASSERT_EQ(cem.size(), 2u);
    auto localNumber = [](const Json& net) {
        for (const Json& p : net["net"]["room"]["players"])
            if (p["local"] == true) return p["number"].get<int>();
        return 0;
    };
    EXPECT_EQ(localNumber(cem[1]), localNumber(cem[0]));
    EXPECT_EQ(cem[1]["net"]["state"], "Joined");
    const auto bora = of(guest, "net");
    ASSERT_EQ(bora.size(), 1u);
    EXPECT_EQ(bora[0]["net"]["room"]["master"], 2);
    for (const Json& p : bora[0]["net"]["room"]["players"]) EXPECT_NE(p["nickname"], "Ana");
}
