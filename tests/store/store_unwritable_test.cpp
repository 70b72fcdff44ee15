// A profile that cannot be written still loads: the game starts with the player's values and
// says that this session's progress will not be saved. Each case runs in a child process that
// really lacks the right (an unprivileged user, a full disk of its own).
#include "platform/store/profile_store.h"
#include "store_files.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <optional>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace store {
namespace {

using testing::makeStore;
using testing::readBytes;
using testing::TempDir;
namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

struct ChildRun {
    std::string skipped; // why the child could not set up its case
    std::string notice;
    std::string userName;
    int32_t money = 0;
};

// Runs `setUp` and then opens `path` in a child process; `setUp` returns "" or why it cannot run.
ChildRun openInChild(const fs::path& path, const std::function<std::string()>& setUp) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        std::string out;
        if (std::string why = setUp(); !why.empty()) {
            out = "S" + why;
        } else {
            OpenResult opened = openProfileStore(path);
            out = "R" + opened.notice + '\n' + opened.store->getString("UserName") + '\n' +
                  std::to_string(opened.store->getInt("MoneyDolar"));
            // A write must stay in memory: the file is compared with its bytes from before.
            opened.store->setInt("MoneyDolar", 1);
            opened.store.reset();
        }
        [[maybe_unused]] auto written = ::write(fds[1], out.data(), out.size());
        _exit(0);
    }
    ::close(fds[1]);
    std::string got;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) got.append(buffer, static_cast<size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ChildRun run;
    if (got.empty()) {
        ADD_FAILURE() << "the child said nothing (status " << status << ")";
        return run;
    }
    if (got[0] == 'S') {
        run.skipped = got.substr(1);
        return run;
    }
    const size_t first = got.find('\n', 1), second = got.find('\n', first + 1);
    run.notice = got.substr(1, first - 1);
    run.userName = got.substr(first + 1, second - first - 1);
    run.money = std::stoi(got.substr(second + 1));
    return run;
}

// As root, the child becomes an unprivileged user so that permissions hold for it.
std::string dropRoot() {
    if (::geteuid() != 0) return "";
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) return "cannot become an unprivileged user";
    return "";
}

// The child gets a small disk of its own, holding a profile, and fills it.
std::string fullDisk(const fs::path& folder) {
    if (::unshare(::geteuid() == 0 ? CLONE_NEWNS : CLONE_NEWUSER | CLONE_NEWNS) != 0) return "no mount namespace here";
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=512k") != 0)
        return "cannot mount a small disk";
    makeStore(folder / "profile.db");
    const int fd = ::open((folder / "filler").c_str(), O_WRONLY | O_CREAT, 0600);
    const std::string block(4096, 'x');
    while (::write(fd, block.data(), block.size()) > 0) {}
    ::close(fd);
    return "";
}

struct UnwritableCase {
    const char* name;
    // Prepares the folder holding the profile made by the test; runs in the child.
    std::function<std::string(const fs::path& folder)> setUp;
    const char* reason; // part of the notice
};

class UnwritableProfile : public ::testing::TestWithParam<UnwritableCase> {};

TEST_P(UnwritableProfile, LoadsItsValuesAndSaysNothingWillBeSaved) {
    TempDir dir;
    const fs::path folder = dir / "profile";
    fs::create_directories(folder);
    const fs::path path = folder / "profile.db";
    const bool diskOfItsOwn = std::string(GetParam().name) == "FullDisk";
    if (!diskOfItsOwn) makeStore(path);
    ::chmod(dir.path().c_str(), 0755);
    const std::string before = diskOfItsOwn ? "" : readBytes(path);

    ChildRun run = openInChild(path, [&] { return GetParam().setUp(folder); });
    ::chmod(folder.c_str(), 0755);
    if (!run.skipped.empty()) GTEST_SKIP() << run.skipped;
    EXPECT_NE(run.notice.find(GetParam().reason), std::string::npos) << run.notice;
    EXPECT_NE(run.notice.find("its values are loaded"), std::string::npos) << run.notice;
    EXPECT_NE(run.notice.find("will not be saved"), std::string::npos) << run.notice;
    EXPECT_EQ(run.userName, "Ali");
    EXPECT_EQ(run.money, 5000);
    if (!diskOfItsOwn) {
        EXPECT_EQ(readBytes(path), before);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnwritableProfile,
    ::testing::Values(
        UnwritableCase{"ReadOnlyFile",
                       [](const fs::path& folder) {
                           if (::geteuid() == 0 && ::chown(folder.c_str(), kNobody, kNobody) != 0) return std::string("chown");
                           ::chmod((folder / "profile.db").c_str(), 0444);
                           return dropRoot();
                       },
                       "read-only"},
        UnwritableCase{"ReadOnlyFolder",
                       [](const fs::path& folder) {
                           if (::geteuid() == 0 && ::chown((folder / "profile.db").c_str(), kNobody, kNobody) != 0)
                               return std::string("chown");
                           ::chmod(folder.c_str(), 0555);
                           return dropRoot();
                       },
                       "cannot be written"},
        UnwritableCase{"FullDisk", fullDisk, "the disk is full"}),
    [](const auto& info) { return info.param.name; });

// A first start on a full disk: the game plays on a profile in memory and says why.
TEST(UnwritableProfile, AFreshProfileOnAFullDiskSaysTheDiskIsFull) {
    TempDir dir;
    const fs::path folder = dir / "profile";
    fs::create_directories(folder);
    ChildRun run = openInChild(folder / "profile.db", [&] {
        std::string why = fullDisk(folder);
        fs::remove(folder / "profile.db");
        // What the profile held is filled too.
        const int fd = ::open((folder / "filler").c_str(), O_WRONLY | O_APPEND);
        const std::string block(512, 'x');
        while (::write(fd, block.data(), block.size()) > 0) {}
        ::close(fd);
        return why;
    });
    if (!run.skipped.empty()) GTEST_SKIP() << run.skipped;
    EXPECT_NE(run.notice.find("the disk is full"), std::string::npos) << run.notice;
    EXPECT_NE(run.notice.find("will not be saved"), std::string::npos) << run.notice;
}

} // namespace
} // namespace store
