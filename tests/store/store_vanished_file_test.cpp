// A profile folder removed or renamed while the game runs: the values stay in memory, the
// player is told, and the whole profile is written to its path again as soon as it can be.
#include "platform/store/profile_store.h"
#include "store_files.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <functional>

namespace store {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

// Loads a profile as another copy of the game would, while the writer may still hold it.
void expectValuesOnDisk(const fs::path& path, int money, int gold) {
    ASSERT_TRUE(fs::exists(path));
    OpenResult opened = openProfileStore(path);
    EXPECT_EQ(opened.store->getString("UserName"), "Ali") << opened.notice;
    EXPECT_EQ(opened.store->getInt("MoneyDolar"), money);
    EXPECT_EQ(opened.store->getInt("Gold"), gold);
}

struct VanishCase {
    const char* name;
    std::function<void(const fs::path& folder)> vanish;
    std::function<void(const fs::path& folder)> comeBack; // null: nothing comes back before exit
};

class VanishedFile : public ::testing::TestWithParam<VanishCase> {};

TEST_P(VanishedFile, IsNoticedAndWrittenWholeAgain) {
    TempDir dir;
    const fs::path folder = dir / "carcity", path = folder / "profile.db";
    {
        OpenResult opened = openProfileStore(path);
        ProfileStore& s = *opened.store;
        s.setString("UserName", "Ali");
        s.setInt("MoneyDolar", 5000);
        s.flushAndWait();

        GetParam().vanish(folder);
        ::testing::internal::CaptureStderr();
        s.setInt("MoneyDolar", 6000);
        s.flushAndWait();
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("was removed or moved"), std::string::npos) << said;
        const auto notices = s.takeNotices();
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_NE(notices[0].find(path.string()), std::string::npos) << notices[0];
        EXPECT_TRUE(s.dirty());
        EXPECT_FALSE(fs::exists(path));

        s.setInt("Gold", 60);
        if (GetParam().comeBack) {
            GetParam().comeBack(folder);
            ::testing::internal::CaptureStderr();
            s.flushAndWait();
            EXPECT_NE(::testing::internal::GetCapturedStderr().find("saved to"), std::string::npos);
            EXPECT_FALSE(s.dirty());
            expectValuesOnDisk(path, 6000, 60);
            s.setInt("Gold", 70);
        }
        ::testing::internal::CaptureStderr();
    }
    ::testing::internal::GetCapturedStderr();
    expectValuesOnDisk(path, 6000, GetParam().comeBack ? 70 : 60);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VanishedFile,
    ::testing::Values(
        VanishCase{"FolderRemovedThenMadeAgain", [](const fs::path& f) { fs::remove_all(f); },
                   [](const fs::path& f) { fs::create_directories(f); }},
        VanishCase{"FolderRenamedUntilExit", [](const fs::path& f) { fs::rename(f, f.string() + "-old"); }, nullptr},
        VanishCase{"FileDeletedInItsFolder",
                   [](const fs::path& f) {
                       for (const auto& entry : fs::directory_iterator(f)) fs::remove(entry.path());
                   },
                   [](const fs::path&) {}}),
    [](const auto& info) { return info.param.name; });

} // namespace
} // namespace store
