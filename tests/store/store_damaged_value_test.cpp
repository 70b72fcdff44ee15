// A damaged value is never read as another value: it is named in the notice, kept aside in
// the file and read as its default, and the rest of the profile stays as it was.
#include "platform/store/profile_store.h"
#include "store_files.h"

#include <gtest/gtest.h>

#include <bit>
#include <random>

namespace store {
namespace {

using namespace testing; // the store tests' own helpers (store::testing)
namespace fs = std::filesystem;

int64_t countRows(const fs::path& path, const char* table) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    const std::string sql = std::string("SELECT count(*) FROM ") + table;
    int64_t count = -1;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW)
        count = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return count;
}

struct DamageCase {
    const char* name;
    const char* sql;
    const char* readsDefault; // the key that now reads its default
    const char* reason;       // part of the notice
};

class DamagedValue : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedValue, IsNamedKeptAsideAndReadAsTheDefault) {
    const PlayedProfile profile;
    const fs::path& path = profile.path;
    execSql(path, GetParam().sql);

    {
        OpenResult opened = openProfileStore(path);
        EXPECT_NE(opened.notice.find(GetParam().reason), std::string::npos) << opened.notice;
        EXPECT_NE(opened.notice.find("damaged_entries"), std::string::npos) << opened.notice;
        EXPECT_EQ(opened.notice.find("will not be saved"), std::string::npos) << opened.notice;
        const ProfileStore& s = *opened.store;
        EXPECT_EQ(s.getInt(GetParam().readsDefault), 0);
        EXPECT_EQ(s.getString("UserName"), "Ali");
        EXPECT_EQ(s.getFloat("FuelCapacity"), 100.0f);
        opened.store->setInt("Gold", 60);
    }
    // Set aside once: the next start is quiet and keeps what was sound and what was written.
    OpenResult reopened = openProfileStore(path);
    EXPECT_EQ(reopened.notice, "");
    EXPECT_EQ(reopened.store->getInt(GetParam().readsDefault), 0);
    EXPECT_EQ(reopened.store->getString("UserName"), "Ali");
    EXPECT_EQ(reopened.store->getInt("Gold"), 60);
    reopened.store.reset();
    EXPECT_EQ(countRows(path, "damaged_entries"), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedValue,
    ::testing::Values(
        DamageCase{"ValueChanged", "UPDATE entries SET value = 999999 WHERE key = 'MoneyDolar'", "MoneyDolar",
                   "\"MoneyDolar\" does not match its checksum"},
        DamageCase{"KindChanged", "UPDATE entries SET kind = 2 WHERE key = 'MoneyDolar'", "MoneyDolar",
                   "\"MoneyDolar\" does not match its checksum"},
        // The row is found under another key; the key the game reads is then simply absent.
        DamageCase{"KeyChanged", "UPDATE entries SET key = 'MoneyDolas' WHERE key = 'MoneyDolar'", "MoneyDolar",
                   "\"MoneyDolas\" does not match its checksum"},
        DamageCase{"ChecksumNotANumber", "UPDATE entries SET checksum = 'x' WHERE key = 'MoneyDolar'", "MoneyDolar",
                   "\"MoneyDolar\" has a damaged checksum"},
        // Rows without a checksum (an older build wrote them) still get their own checks.
        DamageCase{"UncheckedIntegerOutOfRange",
                   "UPDATE entries SET value = 4294967296, checksum = NULL WHERE key = 'Araba1'", "Araba1",
                   "\"Araba1\" holds no 32-bit integer"},
        DamageCase{"UncheckedUnknownKind", "UPDATE entries SET kind = 9, checksum = NULL WHERE key = 'Araba1'", "Araba1",
                   "\"Araba1\" has unknown kind 9"},
        // It would read as infinity.
        DamageCase{"FloatBeyondAFloat", "INSERT INTO entries VALUES ('Far', 1, 1e308, NULL)", "Far",
                   "\"Far\" holds a float out of range"}),
    [](const auto& info) { return info.param.name; });

// What an older build of the game makes and writes: a table without checksums.
TEST(ProfileFormat, FilesOfOlderBuildsLoadAndGetTheirChecksums) {
    const PlayedProfile profile;
    const fs::path& path = profile.path;
    execSql(path, "ALTER TABLE entries DROP COLUMN checksum");
    {
        OpenResult opened = openProfileStore(path);
        EXPECT_EQ(opened.notice, "");
        expectMadeStore(*opened.store);
    }
    // An older build still writes rows its own way; they load as written.
    execSql(path, "INSERT OR REPLACE INTO entries (key, kind, value) VALUES ('Gold', 0, 75)");
    execSql(path, "UPDATE entries SET value = 6000 WHERE key = 'MoneyDolar'"); // now a checked row: damage
    OpenResult opened = openProfileStore(path);
    EXPECT_EQ(opened.store->getInt("Gold"), 75);
    EXPECT_EQ(opened.store->getInt("MoneyDolar"), 0);
    EXPECT_NE(opened.notice.find("\"MoneyDolar\" does not match its checksum"), std::string::npos) << opened.notice;
}

// Single bits flipped anywhere in a profile's pages: each value reads as it was written or,
// with a notice, as its default; never silently as another value.
TEST(DamagedFile, AFlippedBitNeverChangesAValueSilently) {
    TempDir dir;
    const fs::path pristine = dir / "pristine.db";
    makeStore(pristine, 20);
    const std::string bytes = readBytes(pristine);
    ASSERT_GT(bytes.size(), 4096u);

    std::mt19937 random(7);
    int changedWithNotice = 0;
    for (int trial = 0; trial < 600; ++trial) {
        // Mostly the page holding the rows, some in the schema page.
        const size_t page = trial % 5 == 0 ? 0 : 4096;
        const size_t bit = page * 8 + random() % (4096 * 8);
        std::string flipped = bytes;
        flipped[bit / 8] = static_cast<char>(flipped[bit / 8] ^ (1 << (bit % 8)));
        const fs::path folder = dir / ("trial" + std::to_string(trial));
        fs::create_directories(folder);
        writeBytes(folder / "profile.db", flipped);

        OpenResult opened = openProfileStore(folder / "profile.db");
        ASSERT_TRUE(opened.store);
        const ProfileStore& s = *opened.store;
        const bool noticed = !opened.notice.empty();
        auto check = [&](bool same, bool isDefault, const std::string& key) {
            if (same) return;
            EXPECT_TRUE(isDefault && noticed) << "bit " << bit << ": " << key << " changed; notice: " << opened.notice;
            ++changedWithNotice;
        };
        check(s.getString("UserName") == "Ali", s.getString("UserName").empty(), "UserName");
        check(std::bit_cast<uint32_t>(s.getFloat("FuelCapacity")) == std::bit_cast<uint32_t>(100.0f),
              s.getFloat("FuelCapacity") == 0.0f, "FuelCapacity");
        check(s.getInt("MoneyDolar") == 5000, s.getInt("MoneyDolar") == 0, "MoneyDolar");
        for (int i = 1; i < 20; ++i) {
            const std::string key = "Araba" + std::to_string(i);
            check(s.getInt(key) == i, s.getInt(key) == 0, key);
        }
        opened.store.reset();
        fs::remove_all(folder);
    }
    EXPECT_GT(changedWithNotice, 0) << "no flip hit a value: the test flips the wrong bytes";
}

// A page SQLite cannot read any more costs the rows on it, not the whole profile.
TEST(DamagedFile, ADamagedPageKeepsTheRowsThatStillReadAndPassTheirChecks) {
    TempDir dir;
    const fs::path path = dir / "profile.db";
    constexpr int kKeys = 2000;
    makeStore(path, kKeys);
    std::string bytes = readBytes(path);
    const size_t pages = bytes.size() / 4096;
    ASSERT_GT(pages, 10u);
    const size_t garbled = pages / 2 * 4096;
    std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(garbled), bytes.begin() + static_cast<std::ptrdiff_t>(garbled + 4096), '\xa5');
    writeBytes(path, bytes);

    auto keptIn = [&](const ProfileStore& s) {
        int kept = 0;
        for (int i = 1; i < kKeys; ++i) {
            const int32_t value = s.getInt("Araba" + std::to_string(i));
            EXPECT_TRUE(value == i || value == 0) << "Araba" << i << " reads " << value;
            kept += value == i;
        }
        return kept;
    };
    OpenResult opened = openProfileStore(path);
    EXPECT_NE(opened.notice.find("is damaged"), std::string::npos) << opened.notice;
    EXPECT_NE(opened.notice.find("passed their checks"), std::string::npos) << opened.notice;
    const int kept = keptIn(*opened.store);
    EXPECT_GT(kept, kKeys / 4);
    opened.store.reset();
    // The fresh file holds them: the next start is quiet and has them too.
    OpenResult reopened = openProfileStore(path);
    EXPECT_EQ(reopened.notice, "");
    EXPECT_EQ(keptIn(*reopened.store), kept);
}

} // namespace
} // namespace store
