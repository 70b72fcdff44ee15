// examples/city_road.txt played by the real executable: what a player sees on the way from the
// garage through the city and back. The garage road that carcity plays without a display
// ends with the same city road.
#include "tests/support/run_carcity.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Json = nlohmann::json;

struct Road {
    int status = -1;
    std::vector<Json> answers;
    std::string text;

    // The n-th answer (from 0) to `get ADDRESS` or `pref get ... KEY`.
    const Json& value(const std::string& address, int n = 0) const {
        for (const Json& a : answers) {
            const bool asked = (a.contains("address") && a["address"] == address) || (a.contains("pref") && a["pref"] == address);
            if (asked && n-- == 0) return a["value"];
        }
        static const Json none;
        ADD_FAILURE() << "no answer " << n << " for " << address << " in\n" << text;
        return none;
    }
};

Road play(const std::string& script) {
    const testsupport::TempDir dir("city-road");
    const testsupport::Launch l = testsupport::runCarcity(CARCITY_EXECUTABLE, dir, "--headless --seed 1 --profile :memory: --script '" + script + "'");
    Road r;
    r.status = l.status;
    r.text = l.out;
    std::istringstream lines(r.text);
    for (std::string line; std::getline(lines, line);) r.answers.push_back(Json::parse(line));
    return r;
}

// The commands of a script from the first line starting with `from` on, comments and blank
// lines left out.
std::vector<std::string> commands(const std::string& path, const std::string& from = "") {
    std::ifstream in(path);
    std::vector<std::string> out;
    bool started = from.empty();
    for (std::string line; std::getline(in, line);) {
        if (!started) {
            started = line.rfind(from, 0) == 0;
            continue;
        }
        if (const size_t hash = line.find(" #"); hash != std::string::npos) line.resize(hash);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        if (!line.empty() && line[0] != '#') out.push_back(line);
    }
    return out;
}

} // namespace

TEST(CityRoad, FromTheGarageThroughTheCityAndBack) {
    const Road r = play(CARCITY_EXAMPLES_DIR "/city_road.txt");
    ASSERT_EQ(r.status, 0) << r.text;

    // The selected car at a start point, under its own name, with the player's plate.
    for (const Json& a : r.answers) {
        if (a.contains("tagged")) {
            EXPECT_EQ(a["names"], Json::array({"Car15"}));
        }
    }
    EXPECT_EQ(r.value("#Car15.parent")["name"].get<std::string>().rfind("StartPoint", 0), 0u);
    EXPECT_EQ(r.value("#Car15:GetCarController.plakam")["text"], "Road Tester");
    EXPECT_EQ(r.value("#PresetDrift")["color"], r.value("#PresetSporty")["color"]) << "both lit when selected";
    EXPECT_NE(r.value("#PresetDrift")["color"], r.value("#PresetEveryday")["color"]);

    // Drifting earns points, then money, paid into the profile by the 15-second payout.
    EXPECT_EQ(r.value("#Car15:CarController.driftingNow"), true);
    EXPECT_GT(r.value("CarDriftingGame.currentDriftPoint").get<double>(), 50);
    EXPECT_EQ(r.value("#CurrentPoint_Text")["text"].get<std::string>().rfind("Drift \n +", 0), 0u);
    const double banked = r.value("CarDriftingGame.totalMoney").get<double>();
    EXPECT_GT(banked, 1);
    EXPECT_EQ(r.value("MoneyDolar", 1), 1000) << "nothing before the payout";
    EXPECT_EQ(r.value("MoneyDolar", 2), 1000 + int(banked));
    EXPECT_NE(r.text.find("Drift payout"), std::string::npos);

    // The crash: red points, and the drift's money gone.
    EXPECT_GT(r.value("CarDriftingGame.currentDriftPoint", 1).get<double>(), 10);
    EXPECT_EQ(r.value("#CurrentPoint_Text", 1)["color"], Json::array({1.0, 0.0, 0.0, 1.0}));
    EXPECT_LT(r.value("CarDriftingGame.totalMoney", 2).get<double>(), r.value("CarDriftingGame.currentDriftPoint", 1).get<double>() / 20);
    EXPECT_EQ(r.value("#CurrentPoint_Text", 2)["color"], Json::array({1.0, 1.0, 1.0, 1.0}));

    // The empty tank and the refuel.
    EXPECT_EQ(r.value("#FuelBuyNow", 0)["active"], true);
    EXPECT_EQ(r.value("#FuelBuyNow", 1)["active"], true);
    EXPECT_EQ(r.value("#Car15:CarController.fuelTank"), 100.0);
    EXPECT_EQ(r.value("FuelCapacity"), 100.0);
    EXPECT_EQ(r.value("MoneyDolar", 3).get<int>() - r.value("MoneyDolar", 4).get<int>(), 250);
    EXPECT_EQ(r.value("#FuelBuyNow", 2)["active"], false);

    // The reset rule.
    EXPECT_NEAR(r.value("#Car15.position", 1)[1].get<double>() - r.value("#Car15.position", 0)[1].get<double>(), 4, 1e-3);
    EXPECT_EQ(r.value("#PresetEveryday", 1)["color"], r.value("#PresetDrift")["color"]);
    EXPECT_EQ(r.value("#ResetButton", 0)["interactable"], false);
    EXPECT_EQ(r.value("#ResetButton", 1)["interactable"], true);

    // Home with the balance shown; the police siren in the harbour.
    // A pickup and the speed camera on the way north, then the ball into its goal.
    EXPECT_EQ(r.value("#Denemes.children").size(), 1u) << "the floating reward text";
    EXPECT_EQ(r.value("SpeedChecker.WinText")["text"], "WIN JOBS");
    EXPECT_EQ(r.value("SpeedChecker.WinSpeed")["text"].get<std::string>().rfind("SPEED :9", 0), 0u);
    EXPECT_EQ(r.value("MoneyDolar", 6).get<int>() - r.value("MoneyDolar", 5).get<int>(), 250 + 500);
    EXPECT_EQ(r.value("MissionBallGoal"), 1);
    EXPECT_EQ(r.value("#GoalPanel")["active"], true);
    EXPECT_EQ(r.value("MoneyDolar", 7).get<int>() - r.value("MoneyDolar", 6).get<int>(), 500);

    EXPECT_EQ(r.value("UIScripts.dolor_text")["text"], std::to_string(r.value("MoneyDolar", 8).get<int>()));
    EXPECT_EQ(r.value("#SirenButton")["active"], true);
    EXPECT_EQ(r.value("#Car12:GetCarController.Sirenler", 0)["active"], true);
    EXPECT_EQ(r.value("#Car12:GetCarController.Sirenler", 1)["active"], false);
    EXPECT_EQ(r.value("#Car12:GetCarController.Sirenler", 2)["active"], true);
    EXPECT_EQ(r.value("UIScripts.dolor_text", 1)["text"], r.value("UIScripts.dolor_text")["text"]);
}

TEST(CityRoad, TheRunCommandWithoutADisplayEndsWithTheRoad) {
    const auto road = commands(CARCITY_EXAMPLES_DIR "/city_road.txt", "# ---- the city road");
    const auto played = commands(CARCITY_EXAMPLES_DIR "/garage_road.txt");
    ASSERT_GT(road.size(), 20u);
    ASSERT_GE(played.size(), road.size());
    EXPECT_TRUE(std::equal(road.begin(), road.end(), played.end() - std::ptrdiff_t(road.size())));
}
