// A file that is not a valid store is set aside untouched; a place that cannot hold a file
// still gives a working store. Either way the notice says what happened.
#include "platform/store/profile_store.h"
#include "store_files.h"
#include "temp_dir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>

namespace store {
namespace {

using testing::execSql;
using testing::makeStore;
using testing::readBytes;
using testing::TempDir;
using testing::writeBytes;
namespace fs = std::filesystem;

// Files named "<name>.<label>-..." in `folder`, without SQLite's journal files.
std::vector<fs::path> setAsideFiles(const fs::path& folder, const std::string& name, const std::string& label) {
    // Journal files set aside with a database carry its new name plus their own suffix, so
    // "profile.db.broken-X-wal" passes the prefix test and has to be dropped by its ending.
    // Callers can then count one path per database.
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string file = entry.path().filename().string();
        if (file.starts_with(name + "." + label + "-") && !file.ends_with("-wal") && !file.ends_with("-shm") &&
            !file.ends_with("-journal"))
            found.push_back(entry.path());
    }
    // Directory iteration has no defined order. Sorting by path lets callers index the result and
    // expect the earlier copy first.
    std::sort(found.begin(), found.end());
    return found;
}

// Opens the store at `path` twice: the first open must be quiet and hold no old data, the second
// must be quiet too and find what the first one wrote. Any store already open on `path` has to be
// closed by the caller beforehand.
void expectFreshWorkingStoreAt(const fs::path& path) {
    {
        OpenResult fresh = openProfileStore(path);
        // A failed ASSERT leaves only this helper; the calling test is marked failed but runs on.
        ASSERT_EQ(fresh.notice, "");
        EXPECT_EQ(fresh.store->getString("UserName"), "");
        // There is no flush here, so the 60 read back below also shows that closing the store at
        // the end of this block writes pending changes.
        fresh.store->setInt("Gold", 60);
    }
    OpenResult reopened = openProfileStore(path);
    EXPECT_EQ(reopened.notice, "");
    EXPECT_EQ(reopened.store->getInt("Gold"), 60);
}

// One way to spoil a profile. `make` gets a path in an empty temporary folder and leaves the bad
// file there; `name` becomes the test's suffix, so it must be unique and made of letters and
// digits.
struct BrokenCase {
    const char* name;
    std::function<void(const fs::path&)> make;
    const char* reason; // part of the notice
};

class BrokenFile : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenFile, IsMovedAsideIntactAndAFreshStoreStarts) {
    TempDir dir;
    const fs::path path = dir / "profile.db";
    GetParam().make(path);
    // Read before opening, because opening moves the file away; the copy set aside is compared
    // with these bytes.
    const std::string original = readBytes(path);

    OpenResult opened = openProfileStore(path);
    ASSERT_TRUE(opened.store);
    const auto aside = setAsideFiles(dir.path(), "profile.db", "broken");
    ASSERT_EQ(aside.size(), 1u) << opened.notice;
    EXPECT_NE(opened.notice.find(aside[0].string()), std::string::npos) << opened.notice;
    EXPECT_NE(opened.notice.find(GetParam().reason), std::string::npos) << opened.notice;
    EXPECT_EQ(readBytes(aside[0]), original);
    EXPECT_EQ(opened.store->getString("UserName"), "");
    // Closes the store so that the helper's first open is the only one on this file.
    opened.store.reset();
    expectFreshWorkingStoreAt(path);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenFile,
    ::testing::Values(
        BrokenCase{"Garbage",
                   [](const fs::path& p) { writeBytes(p, "saved game v2\n" + std::string(5000, '\x9c')); },
                   "not an SQLite database"},
        BrokenCase{"Empty", [](const fs::path& p) { writeBytes(p, ""); }, "empty"},
        BrokenCase{"AnotherProgramsDatabase",
                   [](const fs::path& p) {
                       // A sound SQLite database, so it is refused for its contents and not for
                       // its format.
                       execSql(p, "CREATE TABLE notes (body TEXT); INSERT INTO notes VALUES ('keep me')");
                   },
                   "another program"},
        BrokenCase{"NewerSchemaVersion",
                   [](const fs::path& p) {
                       // Starts from a valid store and changes only the version number, which the
                       // notice must then repeat.
                       makeStore(p);
                       execSql(p, "PRAGMA user_version = 2");
                   },
                   "schema version 2"},
        BrokenCase{"MissingTable",
                   [](const fs::path& p) {
                       makeStore(p);
                       execSql(p, "DROP TABLE entries");
                   },
                   "no profile table"},
        BrokenCase{"Truncated",
                   [](const fs::path& p) {
                       // 2000 entries make the file longer than the 3 * 4096 = 12288 bytes kept,
                       // so the header survives while pages it counts on are gone. With too few
                       // entries resize_file would lengthen the file instead.
                       makeStore(p, 2000);
                       fs::resize_file(p, 3 * 4096);
                   },
                   "is damaged"}),
    [](const auto& info) { return info.param.name; });

TEST(BrokenFileSetAside, JournalFilesMoveWithTheFileAndRepeatedBreakagesKeepEveryCopy) {
    TempDir dir;
    const fs::path path = dir / "profile.db";
    writeBytes(path, "first broken file");
    writeBytes(dir / "profile.db-wal", "its journal");
    // The result is a temporary, so the fresh store is closed at the end of this statement, before
    // the next write replaces its file.
    EXPECT_NE(openProfileStore(path).notice, "");

    writeBytes(path, "second broken file");
    EXPECT_NE(openProfileStore(path).notice, "");

    // Both within the same second: the second copy gets a name of its own.
    const auto aside = setAsideFiles(dir.path(), "profile.db", "broken");
    ASSERT_EQ(aside.size(), 2u);
    EXPECT_EQ(readBytes(aside[0]), "first broken file");
    // The journal keeps the database's new name plus "-wal", the pairing by which SQLite finds it.
    EXPECT_EQ(readBytes(fs::path(aside[0].string() + "-wal")), "its journal");
    EXPECT_EQ(readBytes(aside[1]), "second broken file");
    expectFreshWorkingStoreAt(path);
}

TEST(BrokenFileSetAside, JournalFilesOfARemovedStoreAreMovedAsideBeforeAFreshStart) {
    TempDir dir;
    const fs::path path = dir / "profile.db";
    writeBytes(dir / "profile.db-wal", "left over");

    OpenResult opened = openProfileStore(path);
    // Collected by hand because setAsideFiles leaves out names ending in "-wal", and here that is
    // the only file there is.
    std::vector<fs::path> moved;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        if (entry.path().filename().string().starts_with("profile.db.leftover-")) moved.push_back(entry.path());
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_TRUE(moved[0].string().ends_with("-wal"));
    EXPECT_EQ(readBytes(moved[0]), "left over");
    EXPECT_NE(opened.notice.find(moved[0].string()), std::string::npos) << opened.notice;
    opened.store.reset();
    expectFreshWorkingStoreAt(path);
}

// One place where no profile file can be made. `prepare` builds the obstacle inside the temporary
// folder and returns the path to open, which may lie below the obstacle.
struct UnusableCase {
    const char* name;
    std::function<fs::path(const TempDir&)> prepare; // returns the profile path to open
    const char* reason;
};

class UnusablePlace : public ::testing::TestWithParam<UnusableCase> {};

TEST_P(UnusablePlace, FallsBackToAMemoryStoreWithANotice) {
    TempDir dir;
    const fs::path path = GetParam().prepare(dir);
    OpenResult opened = openProfileStore(path);
    ASSERT_TRUE(opened.store);
    EXPECT_NE(opened.notice.find(GetParam().reason), std::string::npos) << opened.notice;
    EXPECT_NE(opened.notice.find("will not be saved"), std::string::npos) << opened.notice;
    opened.store->setInt("Gold", 60);
    EXPECT_EQ(opened.store->getInt("Gold"), 60);
    // The memory store takes part in the same dirty and flush cycle as one on disk: after flush(),
    // with no wait, nothing may remain pending.
    opened.store->flush();
    EXPECT_FALSE(opened.store->dirty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnusablePlace,
    ::testing::Values(UnusableCase{"PathIsAFolder",
                                   [](const TempDir& d) {
                                       // The inner folder keeps the one at the profile's path from
                                       // being empty.
                                       fs::create_directories(d / "profile.db" / "inside");
                                       return d / "profile.db";
                                   },
                                   "is a folder"},
                      UnusableCase{"DanglingLink",
                                   [](const TempDir& d) {
                                       // The target's parent folder is absent as well, so SQLite
                                       // could not create the file through the link.
                                       fs::create_symlink(d / "gone" / "profile.db", d / "profile.db");
                                       return d / "profile.db";
                                   },
                                   "is a symbolic link to"},
                      UnusableCase{"LoopingLink",
                                   [](const TempDir& d) {
                                       // The first argument is the target, which need not exist
                                       // yet: a.db leads to b.db and b.db back to a.db.
                                       fs::create_symlink(d / "b.db", d / "a.db");
                                       fs::create_symlink(d / "a.db", d / "b.db");
                                       return d / "a.db";
                                   },
                                   "leads round in a loop"},
                      UnusableCase{"DanglingFolderLink",
                                   [](const TempDir& d) {
                                       // Here the folder is the dangling link, not the file, so
                                       // the path breaks one step before the profile's name.
                                       fs::create_symlink(d / "unmounted", d / "carcity");
                                       return d / "carcity" / "profile.db";
                                   },
                                   "which leads nowhere"},
                      UnusableCase{"FolderCannotBeCreated",
                                   [](const TempDir& d) {
                                       // A regular file stands where a parent folder is needed.
                                       // Unlike removed permissions, this stops folder creation
                                       // even when the tests run as root.
                                       writeBytes(d / "data", "a file where the folder should be");
                                       return d / "data" / "carcity" / "profile.db";
                                   },
                                   "Cannot create the profile folder"}),
    [](const auto& info) { return info.param.name; });

} // namespace
} // namespace store
