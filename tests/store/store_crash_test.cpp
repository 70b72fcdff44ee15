// A writer killed at any moment leaves a store that opens cleanly and holds a whole flush.
#include "platform/store/profile_store.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace store {
namespace {

using testing::TempDir;

constexpr int kFillerKeys = 40;
constexpr int32_t kChildSawANotice = -1;

std::string fillerKey(int32_t round) { return "Filler" + std::to_string(round % kFillerKeys); }

// Each round writes the same number under several keys and types, then flushes, by turns
// explicitly and through tick(), and reports the round down the pipe once it is on disk.
[[noreturn]] void writeStorm(const std::filesystem::path& path, int reportFd) {
    OpenResult opened = openProfileStore(path);
    if (!opened.notice.empty()) {
        [[maybe_unused]] auto written = ::write(reportFd, &kChildSawANotice, sizeof kChildSawANotice);
        _exit(1);
    }
    ProfileStore& s = *opened.store;
    for (int32_t round = s.getInt("Round") + 1;; ++round) {
        s.setInt("Round", round);
        s.setFloat("RoundFloat", static_cast<float>(round));
        s.setString("RoundText", std::to_string(round) + std::string(static_cast<size_t>(round % 300), '.'));
        s.setInt(fillerKey(round), round);
        if (round % 2 == 0) s.flush();
        else s.tick(kFlushIntervalSeconds);
        if (s.dirty()) _exit(2);
        if (::write(reportFd, &round, sizeof round) != sizeof round) _exit(3);
    }
}

// Returns the last round the child reported, 0 if none.
int32_t lastReported(int readFd) {
    int32_t last = 0, value = 0;
    while (::read(readFd, &value, sizeof value) == sizeof value) last = value;
    return last;
}

TEST(StoreCrashSafety, KilledWriterLeavesAValidStoreHoldingAWholeFlush) {
    TempDir dir;
    const auto path = dir / "profile.db";
    std::mt19937 random(20240611);
    int32_t previousRound = 0;

    for (int run = 0; run < 12; ++run) {
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipeFds[0]);
            writeStorm(path, pipeFds[1]);
        }
        ::close(pipeFds[1]);
        // Short delays catch the child while it creates or opens the file, longer ones mid-storm.
        const int maxMicros = run % 3 == 0 ? 2000 : 40000;
        std::this_thread::sleep_for(std::chrono::microseconds(random() % maxMicros));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself with status " << WEXITSTATUS(status);
        const int32_t reported = lastReported(pipeFds[0]);
        ::close(pipeFds[0]);
        ASSERT_NE(reported, kChildSawANotice) << "run " << run;

        OpenResult opened = openProfileStore(path);
        ASSERT_EQ(opened.notice, "") << "run " << run;
        const ProfileStore& s = *opened.store;
        const int32_t round = s.getInt("Round");
        // Everything reported is on disk; at most the flush in flight when killed is beyond it.
        EXPECT_GE(round, std::max(reported, previousRound)) << "run " << run;
        EXPECT_LE(round, std::max(reported, previousRound) + 1) << "run " << run;
        EXPECT_EQ(s.getFloat("RoundFloat"), static_cast<float>(round));
        EXPECT_EQ(s.getString("RoundText"),
                  round == 0 ? "" : std::to_string(round) + std::string(static_cast<size_t>(round % 300), '.'));
        EXPECT_EQ(s.getInt(fillerKey(round)), round);
        previousRound = round;
    }
    EXPECT_GT(previousRound, 0) << "the writer never got a flush through";
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        EXPECT_EQ(name.find(".broken-"), std::string::npos) << name;
        EXPECT_EQ(name.find(".leftover-"), std::string::npos) << name;
    }
}

} // namespace
} // namespace store
