// A game killed at any moment, its writer thread with it, leaves a store that opens cleanly
// and holds a whole flush.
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

struct Report {
    int32_t handedOver = 0; // the last round given to the writer
    int32_t stored = 0;     // the last round known to be on disk
};

// Each round writes the same number under several keys and types and hands it to the writer,
// by turns through flush() and tick(); every third round also waits until it is stored. Each
// round is reported down the pipe.
[[noreturn]] void writeStorm(const std::filesystem::path& path, int reportFd) {
    OpenResult opened = openProfileStore(path);
    if (!opened.notice.empty()) {
        const Report failed{kChildSawANotice, kChildSawANotice};
        [[maybe_unused]] auto written = ::write(reportFd, &failed, sizeof failed);
        _exit(1);
    }
    ProfileStore& s = *opened.store;
    Report report;
    for (int32_t round = s.getInt("Round") + 1;; ++round) {
        s.setInt("Round", round);
        s.setFloat("RoundFloat", static_cast<float>(round));
        s.setString("RoundText", std::to_string(round) + std::string(static_cast<size_t>(round % 300), '.'));
        s.setInt(fillerKey(round), round);
        if (round % 2 == 0) s.flush();
        else s.tick(kFlushIntervalSeconds);
        report.handedOver = round;
        if (round % 3 == 0) {
            s.flushAndWait();
            if (s.dirty()) _exit(2);
            report.stored = round;
        }
        if (::write(reportFd, &report, sizeof report) != sizeof report) _exit(3);
    }
}

Report lastReported(int readFd) {
    Report last, value;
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
        const Report reported = lastReported(pipeFds[0]);
        ::close(pipeFds[0]);
        ASSERT_NE(reported.stored, kChildSawANotice) << "run " << run;

        OpenResult opened = openProfileStore(path);
        ASSERT_EQ(opened.notice, "") << "run " << run;
        const ProfileStore& s = *opened.store;
        const int32_t round = s.getInt("Round");
        // Everything known stored is on disk; at most what was handed over, or the round in
        // progress when killed, is beyond it.
        EXPECT_GE(round, std::max(reported.stored, previousRound)) << "run " << run;
        EXPECT_LE(round, std::max(reported.handedOver, previousRound) + 1) << "run " << run;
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
