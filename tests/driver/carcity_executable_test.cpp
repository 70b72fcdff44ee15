// The real executable: its command line, standard input scripts, exit status and relaunching
// on a profile file.
#include "tests/driver/driver_fixture.h"
#include "tests/support/run_carcity.h"

#include <fstream>
#include <sys/wait.h>

namespace driver::testing {
namespace {

using testsupport::Launch;
using testsupport::slurp;

// Starts the built carcity program as a separate process for each run and judges it from outside,
// by exit status, standard output and standard error. Tests pass options and script text to the
// carcity helper and read the Launch it returns. Script answers are lines of JSON on stdout, while
// complaints about how the program was started go to stderr. The temporary folder holds the
// profile and script files, and launches given the same profile path share their saved prefs.
class Executable : public ::testing::Test {
protected:
    // Runs carcity with `args` (shell words) and `input` on its standard input, without a display.
    // `environment` holds NAME=value words for the run.
    Launch carcity(const std::string& args, const std::string& input = "", const std::string& environment = "") {
        return testsupport::runCarcity(CARCITY_EXECUTABLE, dir, args, input, environment);
    }
    // Single quotes keep a path with spaces as one shell word. Calls within one test name the same
    // file, which is how a second launch finds what the first one saved.
    std::string profile() const { return "--profile '" + (dir / "profile.db").string() + "'"; }

    TempDir dir;
};

TEST_F(Executable, ReadsTheScriptFromStandardInputAndStartsAtTheFirstScene) {
    const Launch l = carcity("--headless " + profile() + " --script -", "scene\nstatus\n");
    ASSERT_EQ(l.status, 0) << l.err;
    std::istringstream lines(l.out);
    std::string first, second;
    std::getline(lines, first);
    std::getline(lines, second);
    EXPECT_EQ(engine::Json::parse(first), engine::Json::parse(R"j({"scene": "LoadingScene"})j"));
    EXPECT_EQ(engine::Json::parse(second)["status"]["scene"], "LoadingScene");
}

TEST_F(Executable, RestartKeepsPrefsOnTheProfileFileAndSoDoesTheNextLaunch) {
    const Launch first = carcity("--headless " + profile() + " --script -",
                                 "pref set int Araba3 1\nrestart\npref get int Araba3\nscene\n");
    ASSERT_EQ(first.status, 0) << first.err;
    // Four commands give two lines, because pref set and restart print nothing. The scene is
    // LoadingScene, as at a fresh start, while the pref set before the restart is still 1.
    EXPECT_EQ(first.out, "{\"pref\":\"Araba3\",\"type\":\"int\",\"value\":1}\n{\"scene\":\"LoadingScene\"}\n");
    const Launch second = carcity("--headless " + profile() + " --script -", "pref get int Araba3\n");
    EXPECT_EQ(second.out, "{\"pref\":\"Araba3\",\"type\":\"int\",\"value\":1}\n");
}

TEST_F(Executable, AScriptErrorExitsWithStatusTwo) {
    std::ofstream(dir / "script.txt") << "scene\nfly away\n";
    const Launch l = carcity("--headless --profile :memory: --script '" + (dir / "script.txt").string() + "'");
    EXPECT_EQ(l.status, kScriptFailed);
    EXPECT_NE(l.out.find(R"j({"error":"unknown command \"fly\"","line":2})j"), std::string::npos) << l.out;
}

// With neither --headless nor a script given, and no display to open a window on, the program must
// still end with status 0 after saying so on stderr.
TEST_F(Executable, TheDemoScriptPlaysHeadlessWithoutADisplay) {
    const Launch l = carcity(profile());
    EXPECT_EQ(l.status, 0) << l.err << l.out;
    EXPECT_NE(l.err.find("no display"), std::string::npos);
    EXPECT_NE(l.out.find("\"scene\""), std::string::npos);
}

TEST_F(Executable, ABrokenProfileIsSetAsideAndSaidSoOnStderrAndInTheLog) {
    std::ofstream(dir / "profile.db") << "this is not a profile store";
    // The log command comes first so that its answer is the first line of output, the one parsed
    // below.
    const Launch l = carcity("--headless " + profile() + " --script -", "log\npref get int Araba1\n");
    ASSERT_EQ(l.status, 0) << l.err;
    ASSERT_NE(l.err.find("moved to"), std::string::npos) << l.err;
    std::istringstream lines(l.out);
    std::string first;
    std::getline(lines, first);
    const engine::Json log = engine::Json::parse(first)["log"];
    ASSERT_FALSE(log.empty());
    EXPECT_NE(l.err.find(log[0].get<std::string>()), std::string::npos) << "the log and stderr say the same";
}

TEST_F(Executable, TheAssetsFolderComesFromTheEnvironmentUnlessTheCommandLineSaysOtherwise) {
    // This folder does not exist, so an error naming it shows that the variable was read. The
    // second run keeps the same variable and can succeed only if --assets overrides it.
    const Launch fromEnv = carcity("--headless --profile :memory: --script -", "scene\n", "CARCITY_ASSETS=/nonexistent/env");
    EXPECT_EQ(fromEnv.status, 2);
    EXPECT_NE(fromEnv.err.find("/nonexistent/env does not exist"), std::string::npos) << fromEnv.err;
    const Launch flagWins = carcity("--headless --profile :memory: --assets '" CARCITY_ASSETS_DIR "' --script -", "scene\n",
                                    "CARCITY_ASSETS=/nonexistent/env");
    EXPECT_EQ(flagWins.status, 0) << flagWins.err;
}

TEST_F(Executable, TheReadmeDemoRunsToItsEnd) {
    const Launch l = carcity("--headless --profile :memory: --script '" CARCITY_SOURCE_DIR "/examples/demo.txt'");
    EXPECT_EQ(l.status, 0) << l.out << l.err;
    EXPECT_EQ(l.out.find("\"error\""), std::string::npos) << l.out;
}

// Two players on one machine must not make up the same name (nor the same room name), so a run
// draws afresh unless --seed asks for a repeat.
TEST_F(Executable, EachRunDrawsItsOwnRandomNumbersUnlessASeedIsGiven) {
    const std::string offline = "--headless --profile :memory: --server 127.0.0.1:9 --server-key " + std::string(64, '0');
    auto madeUpName = [&](const std::string& seed) {
        const Launch l = carcity(offline + seed + " --script -", "load LobbyScene\nframes 2\npref get string UserName\n");
        EXPECT_EQ(l.status, 0) << l.err;
        const size_t at = l.out.find("ZEMMultiplayer");
        EXPECT_NE(at, std::string::npos) << l.out;
        // The name runs from its prefix to the closing quote of the JSON string. Without the
        // prefix, at is npos and substr would throw, so an empty string is returned once the
        // failure is recorded.
        return at == std::string::npos ? std::string() : l.out.substr(at, l.out.find('"', at) - at);
    };
    const std::string a = madeUpName(""), b = madeUpName(""), c = madeUpName("");
    // Two runs may draw the same name by chance, so only three equal names fail. If 1000 names
    // were equally likely, that would happen once in a million tries instead of once in a
    // thousand.
    EXPECT_FALSE(a == b && b == c) << a;
    EXPECT_EQ(madeUpName(" --seed 5"), madeUpName(" --seed 5"));
}

TEST_F(Executable, AMissingTempFolderDoesNotStopTheDemo) {
    const Launch l = carcity("", "", "TMPDIR=/nonexistent/tmp");
    EXPECT_EQ(l.status, 0) << l.err;
    EXPECT_NE(l.out.find("\"scene\""), std::string::npos);
}

TEST_F(Executable, AHeadlessRunLoadsNoneOfTheWindowsLibraries) {
    const Launch headless = carcity("--headless --profile :memory: --script -", "scene\n", "LD_DEBUG=libs");
    ASSERT_EQ(headless.status, 0) << headless.err;
    // LD_DEBUG=libs makes the dynamic loader report its library searches on stderr. Finding
    // libsqlite3 there is the control: without a report, the absence of the window libraries would
    // prove nothing.
    EXPECT_NE(headless.err.find("libsqlite3"), std::string::npos) << "the loader's report is there";
    for (const char* windowOnly : {"libSDL2", "libepoxy", "libcarcity-window"})
        EXPECT_EQ(headless.err.find(windowOnly), std::string::npos) << windowOnly;

    // A copy without its window module still plays headless, and says what is missing for a window.
    const auto lone = dir.path() / "carcity";
    std::filesystem::copy_file(CARCITY_EXECUTABLE, lone);
    std::ofstream(dir / "script.txt") << "scene\n";
    const std::string script = " --profile :memory: --script '" + (dir / "script.txt").string() + "'";
    auto run = [&](const std::string& environment, const std::string& args) {
        // env removes both display variables before it applies environment, so DISPLAY=:99 takes
        // effect when given. Each run overwrites stderr.txt, which therefore holds the latest
        // run's messages only.
        const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY " + environment + " '" + lone.string() + "' " + args +
                                    " 2> '" + (dir / "stderr.txt").string() + "' > /dev/null";
        const int raw = std::system(command.c_str());
        // system returns a wait status, from which WEXITSTATUS takes the exit code; a run ended by
        // a signal has none and gives -1.
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    };
    EXPECT_EQ(run("", "--headless" + script), 0) << slurp(dir / "stderr.txt");
    EXPECT_EQ(run("DISPLAY=:99", script), 2);
    EXPECT_NE(slurp(dir / "stderr.txt").find("cannot load the window module"), std::string::npos) << slurp(dir / "stderr.txt");
}

struct BadLaunch {
    const char* args;
    const char* message;
};

class BadCommandLines : public Executable, public ::testing::WithParamInterface<BadLaunch> {};

TEST_P(BadCommandLines, ExitWithStatusTwoAndSayWhy) {
    const Launch l = carcity(GetParam().args);
    EXPECT_EQ(l.status, 2);
    EXPECT_NE(l.err.find(GetParam().message), std::string::npos) << l.err;
    EXPECT_EQ(l.out, "");
}

// Apart from the fault under test, an entry's options should be in order, so that the expected
// message is the one reported: --fps 0 comes with --headless and a script, or the lack of a script
// could be reported instead.
INSTANTIATE_TEST_SUITE_P(
    Driver, BadCommandLines,
    ::testing::Values(BadLaunch{"--fly", "unknown option \"--fly\""},
                      BadLaunch{"--headless", "--headless needs --script FILE"},
                      BadLaunch{"--headless --script", "--script needs a value"},
                      BadLaunch{"--headless --script - --fps 0", "--fps takes a number of frames per second from 1 to 1000"},
                      BadLaunch{"--headless --script - --seed -3", "--seed takes a whole number"},
                      BadLaunch{"--render-scale 2", "--render-scale takes a number from 0.1 to 1, or auto"},
                      BadLaunch{"--headless --script - --render-scale auto", "--render-scale needs the window"},
                      BadLaunch{"--headless --profile :memory: --script /nonexistent/script.txt", "cannot read the script"},
                      BadLaunch{"--headless --profile :memory: --script /", "the script / is a folder, not a file"},
                      BadLaunch{"--headless --profile :memory: --assets /nonexistent --script -",
                                "the assets folder /nonexistent does not exist"}));

} // namespace
} // namespace driver::testing
