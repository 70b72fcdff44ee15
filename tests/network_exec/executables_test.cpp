// The real programs: carcity-server on a free port and three headless carcity players that meet
// in one room, driven by scripts that wait for one another.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// A child process whose standard output we read line by line.
class Child {
public:
    explicit Child(std::vector<std::string> args) {
        int fds[2];
        if (pipe(fds) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) throw std::runtime_error("spawn " + args[0]);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        out_ = fdopen(fds[0], "r");
    }
    ~Child() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (out_) fclose(out_);
    }
    bool readLine(std::string& line) {
        char buffer[8192];
        if (!fgets(buffer, sizeof buffer, out_)) return false;
        line = buffer;
        return true;
    }
    std::vector<std::string> allLines() {
        std::vector<std::string> lines;
        std::string l;
        while (readLine(l)) lines.push_back(l);
        return lines;
    }
    int signalAndWait(int sig) {
        kill(pid_, sig);
        return wait();
    }
    int wait() {
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

private:
    pid_t pid_ = -1;
    FILE* out_ = nullptr;
};

std::string writeScript(const std::string& name, const std::string& text) {
    const auto path = std::filesystem::temp_directory_path() / ("carcity-net-" + std::to_string(getpid()) + "-" + name + ".txt");
    std::ofstream(path) << text;
    return path.string();
}

} // namespace

TEST(NetworkExecutables, ThreePlayersMeetOnARealServer) {
    Child server({CARCITY_SERVER_EXE, "--port", "0", "--log-level", "quiet"});
    std::string line;
    ASSERT_TRUE(server.readLine(line));
    const int port = nlohmann::json::parse(line).at("listening").get<int>();
    const std::string address = "127.0.0.1:" + std::to_string(port);

    const std::string host = writeScript("host",
        "net connect eu\nawait net ConnectedToMaster 10\nnet create Meet 6\nawait net Joined 10\n"
        "net prop IsPlayerReady true\nawait players 3 20\nwait 0.5\nnet\n");
    const std::string guest = writeScript("guest",
        "net connect eu\nawait net ConnectedToMaster 10\nnet lobby\nawait room Meet 20\nnet join Meet\nawait net Joined 10\n"
        "await players 3 20\nwait 0.5\nnet\n");
    std::vector<std::unique_ptr<Child>> players;
    for (const std::string& script : {host, guest, guest})
        players.push_back(std::make_unique<Child>(std::vector<std::string>{
            CARCITY_EXE, "--headless", "--profile", ":memory:", "--server", address, "--script", script}));
    std::vector<nlohmann::json> nets;
    for (auto& p : players) {
        const auto lines = p->allLines();
        EXPECT_EQ(p->wait(), 0) << (lines.empty() ? "" : lines.back());
        ASSERT_FALSE(lines.empty());
        nets.push_back(nlohmann::json::parse(lines.back()).at("net"));
    }
    for (const auto& n : nets) {
        EXPECT_EQ(n["state"], "Joined");
        EXPECT_EQ(n["server"], address);
        EXPECT_EQ(n["room"]["name"], "Meet");
        EXPECT_EQ(n["room"]["master"], 1);
        ASSERT_EQ(n["room"]["players"].size(), 3u);
        EXPECT_EQ(n["room"]["players"][0]["props"]["IsPlayerReady"], true);
    }
    EXPECT_EQ(nets[0]["room"]["players"][0]["local"], true);
    EXPECT_EQ(server.signalAndWait(SIGTERM), 0);
    for (const auto& s : {host, guest}) std::filesystem::remove(s);
}
