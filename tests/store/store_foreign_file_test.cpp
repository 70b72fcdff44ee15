// Files that are valid SQLite stores but not quite the game's: tables changed by another
// program, and pages damaged in the middle or under a branch of the table. The player's values
// survive either way, and nothing in the file acts on the game's writes.
#include "platform/store/profile_store.h"
#include "store_files.h"

#include <gtest/gtest.h>

#include <functional>

namespace store {
namespace {

using namespace testing; // the store tests' own helpers (store::testing)
namespace fs = std::filesystem;

std::vector<fs::path> filesStartingWith(const fs::path& folder, const std::string& prefix) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().starts_with(prefix)) found.push_back(entry.path());
    return found;
}

struct LayoutCase {
    const char* name;
    const char* sql;
    const char* named; // part of the notice
};

class ForeignLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(ForeignLayout, IsReadIntoAFreshFileAndNeverActsOnWrites) {
    const PlayedProfile profile;
    const fs::path& path = profile.path;
    execSql(path, GetParam().sql);
    const std::string original = readBytes(path);
    {
        OpenResult opened = openProfileStore(path);
        EXPECT_NE(opened.notice.find(GetParam().named), std::string::npos) << opened.notice;
        EXPECT_NE(opened.notice.find("fresh profile"), std::string::npos) << opened.notice;
        expectMadeStore(*opened.store);
        // Keys differing only in case, and writes that the changed tables would refuse or undo.
        opened.store->setInt("NEW", 1);
        opened.store->setInt("new", 2);
        opened.store->setInt("MoneyDolar", 7000);
        opened.store->flushAndWait();
        opened.store->setString("Garage", "Car3");
    }
    const auto aside = filesStartingWith(profile.dir.path(), "profile.db.altered-");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(readBytes(aside[0]), original);
    OpenResult reopened = openProfileStore(path);
    EXPECT_EQ(reopened.notice, "");
    EXPECT_EQ(reopened.store->getString("UserName"), "Ali");
    EXPECT_EQ(reopened.store->getInt("NEW"), 1);
    EXPECT_EQ(reopened.store->getInt("new"), 2);
    EXPECT_EQ(reopened.store->getInt("MoneyDolar"), 7000);
    EXPECT_EQ(reopened.store->getString("Garage"), "Car3");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ForeignLayout,
    ::testing::Values(
        LayoutCase{"WipingTrigger",
                   "CREATE TRIGGER wipe AFTER INSERT ON entries BEGIN DELETE FROM entries WHERE key != NEW.key; END",
                   "the trigger \"wipe\" on \"entries\""},
        LayoutCase{"CaseBlindKey",
                   "CREATE TABLE e2 (key TEXT PRIMARY KEY COLLATE NOCASE NOT NULL, kind INTEGER NOT NULL, value,"
                   " checksum INTEGER) WITHOUT ROWID; INSERT INTO e2 SELECT * FROM entries; DROP TABLE entries;"
                   " ALTER TABLE e2 RENAME TO entries",
                   "the table \"entries\" declared otherwise"},
        LayoutCase{"RefusingConstraint",
                   "CREATE TABLE e2 (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value CHECK (value <> 7000),"
                   " checksum INTEGER) WITHOUT ROWID; INSERT INTO e2 SELECT * FROM entries; DROP TABLE entries;"
                   " ALTER TABLE e2 RENAME TO entries",
                   "the table \"entries\" declared otherwise"},
        LayoutCase{"UniqueIndexOnKind", "CREATE UNIQUE INDEX one_per_kind ON entries (kind) WHERE kind = 2",
                   "the index \"one_per_kind\" on \"entries\""},
        LayoutCase{"ViewAndTableOfItsOwn", "CREATE VIEW everything AS SELECT * FROM entries; CREATE TABLE notes (x)",
                   "the view \"everything\" on \"everything\", the table \"notes\""}),
    [](const auto& info) { return info.param.name; });

TEST(ForeignLayout, TheGamesOwnTablesInAnySpellingAndOlderBuildsFilesAreLeftInPlace) {
    const PlayedProfile profile;
    const fs::path& path = profile.path;
    // As a build without checksums made it, in other spacing and letter case.
    execSql(path, "DROP TABLE entries; CREATE TABLE entries (KEY text primary key not null,"
                  "  kind integer not null, value) without rowid;"
                  " INSERT INTO entries VALUES ('UserName', 2, 'Ali')");
    OpenResult opened = openProfileStore(path);
    EXPECT_EQ(opened.notice, "");
    EXPECT_EQ(opened.store->getString("UserName"), "Ali");
    EXPECT_TRUE(filesStartingWith(profile.dir.path(), "profile.db.altered-").empty());
}

// A trigger slipped in while the game runs (the layout was checked at open) still never runs.
TEST(ForeignLayout, ATriggerAddedWhileTheGameRunsDoesNotFire) {
    TempDir dir;
    const fs::path path = dir / "profile.db";
    {
        OpenResult opened = openProfileStore(path);
        opened.store->setInt("MoneyDolar", 5000);
        opened.store->flushAndWait();
        execSql(path, "CREATE TRIGGER wipe AFTER INSERT ON entries BEGIN DELETE FROM entries WHERE key != NEW.key; END");
        opened.store->setInt("Gold", 60);
        opened.store->flushAndWait();
    }
    OpenResult reopened = openProfileStore(path);
    EXPECT_EQ(reopened.store->getInt("MoneyDolar"), 5000);
    EXPECT_EQ(reopened.store->getInt("Gold"), 60);
}

// Page numbers (from 1) whose b-tree page type byte is `type`: 0x0A index leaf, 0x02 index interior.
std::vector<size_t> pagesOfType(const std::string& bytes, unsigned char type) {
    std::vector<size_t> pages;
    for (size_t page = 1; page * 4096 <= bytes.size(); ++page)
        if (static_cast<unsigned char>(bytes[(page - 1) * 4096 + (page == 1 ? 100 : 0)]) == type) pages.push_back(page);
    return pages;
}

void garble(std::string& bytes, size_t page) {
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>((page - 1) * 4096), 4096, '\xa5');
}

struct DamagedPagesCase {
    const char* name;
    // The pages to garble, given the file's leaf and interior pages.
    std::function<std::vector<size_t>(const std::vector<size_t>& leaves, const std::vector<size_t>& interiors)> pick;
};

class DamagedPages : public ::testing::TestWithParam<DamagedPagesCase> {};

TEST_P(DamagedPages, CostOnlyTheRowsOnThem) {
    TempDir dir;
    const fs::path path = dir / "profile.db";
    constexpr int kKeys = 3000;
    makeStore(path, kKeys);
    std::string bytes = readBytes(path);
    const auto leaves = pagesOfType(bytes, 0x0A), interiors = pagesOfType(bytes, 0x02);
    ASSERT_GT(leaves.size(), 10u);
    ASSERT_FALSE(interiors.empty());
    const auto damaged = GetParam().pick(leaves, interiors);
    for (size_t page : damaged) garble(bytes, page);
    writeBytes(path, bytes);

    OpenResult opened = openProfileStore(path);
    EXPECT_NE(opened.notice.find("passed their checks"), std::string::npos) << opened.notice;
    int kept = 0;
    for (int i = 0; i < kKeys; ++i) {
        const int32_t value = opened.store->getInt("Araba" + std::to_string(i));
        EXPECT_TRUE(value == i || value == 0) << "Araba" << i << " reads " << value;
        kept += value == i;
    }
    // A page holds fewer than 200 of these rows (and an interior page fewer still).
    EXPECT_GE(kept, kKeys - 200 * static_cast<int>(damaged.size())) << kept << " kept";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedPages,
    ::testing::Values(
        DamagedPagesCase{"OneLeafInTheMiddle", [](const auto& leaves, const auto&) { return std::vector{leaves[leaves.size() / 2]}; }},
        DamagedPagesCase{"TwoLeavesApart",
                         [](const auto& leaves, const auto&) {
                             return std::vector{leaves[leaves.size() / 3], leaves[2 * leaves.size() / 3]};
                         }},
        DamagedPagesCase{"TheTablesRootPage", [](const auto&, const auto& interiors) { return std::vector{interiors[0]}; }}),
    [](const auto& info) { return info.param.name; });

} // namespace
} // namespace store
