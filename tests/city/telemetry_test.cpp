// --telemetry played by the real executable: one CSV row of the player's car per physics step.
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

// Splits on plain commas. getline yields nothing after a final comma, so the empty last field is
// added by hand: "a,b," gives "a", "b" and "", which keeps the column count right.
std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> out;
    std::stringstream in(line);
    for (std::string f; std::getline(in, f, ',');) out.push_back(f);
    if (!line.empty() && line.back() == ',') out.push_back("");
    return out;
}

// Runs carcity headless on `script` with `--telemetry csv`; the exit status and what it wrote
// on standard error.
std::pair<int, std::string> run(const std::string& script, const std::string& csv) {
    const testsupport::TempDir dir("telemetry");
    // The temporary stream closes at the end of this statement, so the script is fully on disk
    // before the child process opens it.
    std::ofstream(dir / "drive.txt") << script;
    // The order of the redirections matters: standard error goes to the pipe first, then standard
    // output alone is discarded. Swapped, both would be lost.
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY '" CARCITY_EXECUTABLE "' --headless --seed 1 --profile :memory: --script '" +
                                (dir / "drive.txt").string() + "' --telemetry '" + csv + "' 2>&1 >/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    std::string err;
    char buffer[1024];
    // Reads to end of file before pclose, so a child with much to say can't block on a full pipe.
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) err.append(buffer, n);
    const int raw = pclose(pipe);
    // A child ended by a signal gives -1, which matches neither status the tests expect.
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, err};
}

} // namespace

TEST(Telemetry, OneRowPerPhysicsStepOfThePlayersCar) {
    const testsupport::TempDir dir("telemetry-csv");
    const auto csv = dir / "telemetry.csv";
    const auto [status, err] = run("await scene Garage_Scene\ncall UIScripts CarIndexSystem 3\ncall UIScripts OpenSceene FreeCityMode1\n"
                                   "await scene FreeCityMode1\naxis Vertical 1\nwait 3\n",
                                   csv.string());
    ASSERT_EQ(status, 0) << err;
    std::ifstream in(csv);
    std::string line;
    std::getline(in, line);
    const auto header = fields(line);
    ASSERT_EQ(header.size(), 20u) << line;
    EXPECT_EQ(header[0], "time");
    EXPECT_EQ(header[1], "speed_kmh");
    EXPECT_EQ(header.back(), "clearance");
    std::vector<std::vector<std::string>> rows;
    while (std::getline(in, line)) rows.push_back(fields(line));
    // 3 s / 0.02 s is 150 steps, so passing takes at least one row beyond the wait itself.
    ASSERT_GT(rows.size(), 150u) << "3 s of driving at 50 steps a second";
    for (size_t i = 1; i < rows.size(); ++i) {
        // Must stop the test on a mismatch, since the next line indexes into the row.
        ASSERT_EQ(rows[i].size(), header.size()) << "row " << i;
        EXPECT_NEAR(std::stod(rows[i][0]) - std::stod(rows[i - 1][0]), 0.02, 1e-6) << "row " << i;
    }
    const auto& last = rows.back();
    EXPECT_GT(std::stod(last[1]), 20) << "the car drove off";
    // Compared as text, so this also pins the three decimals.
    EXPECT_EQ(last[4], "1.000") << "full throttle";
    EXPECT_GT(std::stod(last[19]), 0.05) << "the body rides above the road";
}

TEST(Telemetry, AFileThatCannotBeWrittenStopsTheStartWithItsName) {
    const auto [status, err] = run("quit\n", "/nonexistent-folder/t.csv");
    EXPECT_EQ(status, 2);
    EXPECT_NE(err.find("/nonexistent-folder/t.csv"), std::string::npos) << err;
}
