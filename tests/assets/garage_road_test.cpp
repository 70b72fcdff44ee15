// examples/garage_road.txt played by the real executable on a fresh profile file: it runs to its
// end, and the balances, purchases and looks it prints are those of the road's story.
#include "tests/assets/scene_world.h"
#include "tests/support/temp_dir.h"
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <sys/wait.h>

namespace {

using Json = nlohmann::json;

struct RoadRun {
    int status = -1;
    std::vector<Json> answers;
};

RoadRun playRoad(const std::filesystem::path& profile) {
    // The road looks into the online lobby, which connects: to this test's own room server.
    const std::string command = "'" CARCITY_EXECUTABLE "' --headless --seed 1 --profile '" + profile.string() + "' --server " +
                                scenes_testing::privateServer().text() +
                                " --server-key " + network::keyToHex(scenes_testing::privateServerKey()) + " --script '" CARCITY_GARAGE_ROAD "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) throw std::runtime_error("popen failed");
    std::string out;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    const int raw = pclose(pipe);
    RoadRun run;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) run.answers.push_back(Json::parse(line));
    return run;
}

TEST(GarageRoad, PlaysToItsEndFromAFreshProfileAndKeepsWhatItEarnedOverARestart) {
    const RoadRun run = [] {
        testsupport::TempDir dir("road");
        return playRoad(dir / "profile.db");
    }();

    ASSERT_EQ(run.status, 0);
    ASSERT_FALSE(run.answers.empty());
    EXPECT_EQ(run.answers.front(), Json::parse(R"({"scene": "LoadingScene"})"));
    std::map<std::string, std::vector<Json>> prefs; // every answer of `pref get`, by key
    for (const Json& a : run.answers) {
        EXPECT_FALSE(a.contains("error")) << a;
        if (a.contains("pref")) prefs[a["pref"]].push_back(a["value"]);
    }
    // Adverts (one closed early), the calendar, the car, the paint, the money floor, the restart
    // and the mission reward, in that order; the city road that follows is tests/city's.
    const std::vector<Json> garageMoney{2000, 2000, 2750, 3000, 500, 0, 100, 100, 600, 600};
    ASSERT_GE(prefs["MoneyDolar"].size(), garageMoney.size());
    EXPECT_EQ(std::vector<Json>(prefs["MoneyDolar"].begin(), prefs["MoneyDolar"].begin() + std::ptrdiff_t(garageMoney.size())), garageMoney);
    EXPECT_EQ(prefs["UserName"], std::vector<Json>{"Ace Driver"});
    EXPECT_EQ(prefs["Car2"].back(), 1);
    EXPECT_EQ(prefs["Car3"], std::vector<Json>{0});
    EXPECT_EQ(prefs["Araba2"], (std::vector<Json>{21, 21}));
    EXPECT_EQ(prefs["ArabaCam2"], std::vector<Json>{0});
    EXPECT_EQ(prefs["Gold"], (std::vector<Json>{35, 35, 35}));
    EXPECT_NEAR(prefs["Car2_FrontSuspensionsDistance"].back().get<double>(), 0.2, 1e-5);
    EXPECT_EQ(prefs["MissionFuelOkey"], std::vector<Json>{1});
    // The number plate on the stand after the restart.
    bool plate = false;
    for (const Json& a : run.answers)
        if (a.value("address", "") == "UIScripts.PlakaText") plate = a["value"]["text"] == "Ace Driver";
    EXPECT_TRUE(plate);
}

} // namespace
