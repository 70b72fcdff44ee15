// Values reach the file exactly as written: by flush, by tick and when the store goes away.
#include "platform/store/profile_store.h"
#include "temp_dir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <limits>

namespace store {
namespace {

using testing::TempDir;
using namespace std::string_literals;

// Values that a careless encoding would change on the way to disk and back.
void writeAwkwardValues(ProfileStore& s) {
    s.setInt("IntMin", std::numeric_limits<int32_t>::min());
    s.setInt("IntMax", std::numeric_limits<int32_t>::max());
    s.setFloat("Suspension", 0.05f);
    s.setFloat("NegativeZero", -0.0f);
    s.setFloat("Infinite", -std::numeric_limits<float>::infinity());
    s.setFloat("NotANumber", std::numeric_limits<float>::quiet_NaN());
    s.setFloat("Tiny", std::numeric_limits<float>::denorm_min());
    s.setString("UserName", "Çağrı");
    s.setString("Empty", "");
    s.setString("Binary", "a\0b\xff"s);
    s.setString("Long", std::string(20000, 'x'));
    s.setInt("'); DROP TABLE entries; --", 1);
    s.setInt("nul\0key"s, 2);
    s.setInt("", 3);
    s.setInt("Switched", 5);
    s.setString("Switched", "now text");
}

void expectAwkwardValues(const ProfileStore& s) {
    EXPECT_EQ(s.getInt("IntMin"), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(s.getInt("IntMax"), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(s.getFloat("Suspension"), 0.05f);
    EXPECT_TRUE(std::signbit(s.getFloat("NegativeZero")));
    EXPECT_EQ(s.getFloat("Infinite"), -std::numeric_limits<float>::infinity());
    EXPECT_TRUE(std::isnan(s.getFloat("NotANumber")));
    EXPECT_EQ(s.getFloat("Tiny"), std::numeric_limits<float>::denorm_min());
    EXPECT_EQ(s.getString("UserName"), "Çağrı");
    EXPECT_EQ(s.getString("Empty"), "");
    EXPECT_EQ(s.getString("Binary"), "a\0b\xff"s);
    EXPECT_EQ(s.getString("Long"), std::string(20000, 'x'));
    EXPECT_EQ(s.getInt("'); DROP TABLE entries; --"), 1);
    EXPECT_EQ(s.getInt("nul\0key"s), 2);
    EXPECT_EQ(s.getInt("nul"), 0);
    EXPECT_EQ(s.getInt(""), 3);
    EXPECT_EQ(s.getInt("Switched"), 0);
    EXPECT_EQ(s.getString("Switched"), "now text");
}

OpenResult reopen(const std::filesystem::path& path) {
    OpenResult result = openProfileStore(path);
    EXPECT_EQ(result.notice, "");
    return result;
}

TEST(StorePersistence, FlushWritesEveryValueExactly) {
    TempDir dir;
    auto writer = reopen(dir / "profile.db").store;
    writeAwkwardValues(*writer);
    EXPECT_TRUE(writer->dirty());
    writer->flush();
    EXPECT_FALSE(writer->dirty());
    // A second store on the same file sees only what reached the disk.
    expectAwkwardValues(*reopen(dir / "profile.db").store);
}

TEST(StorePersistence, DestroyingTheStoreSavesItsWrites) {
    TempDir dir;
    writeAwkwardValues(*reopen(dir / "nested" / "folders" / "profile.db").store);
    expectAwkwardValues(*reopen(dir / "nested" / "folders" / "profile.db").store);
}

TEST(StorePersistence, TickFlushesOnceTheIntervalHasPassedWhileDirty) {
    TempDir dir;
    const auto path = dir / "profile.db";
    auto store = reopen(path).store;
    store->setInt("Gold", 60);
    store->tick(kFlushIntervalSeconds * 0.6);
    EXPECT_TRUE(store->dirty());
    EXPECT_EQ(reopen(path).store->getInt("Gold"), 0);

    store->tick(kFlushIntervalSeconds * 0.6);
    EXPECT_FALSE(store->dirty());
    EXPECT_EQ(reopen(path).store->getInt("Gold"), 60);

    // Time spent clean does not count towards the next flush.
    store->tick(kFlushIntervalSeconds * 10);
    store->setInt("Gold", 70);
    store->tick(kFlushIntervalSeconds * 0.6);
    EXPECT_TRUE(store->dirty());
    // Rewriting the value already held costs no disk write.
    store->tick(kFlushIntervalSeconds);
    store->setInt("Gold", 70);
    EXPECT_FALSE(store->dirty());
}

TEST(StorePersistence, AFlushThatCannotWriteKeepsTheKeysForTheNext) {
    TempDir dir;
    const auto path = dir / "profile.db";
    auto store = reopen(path).store;
    store->setInt("MoneyDolar", 1500);

    // Another program holds the write lock, as a second copy of the game might.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    store->flush();
    EXPECT_TRUE(store->dirty());
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    store->flush();
    EXPECT_FALSE(store->dirty());
    EXPECT_EQ(reopen(path).store->getInt("MoneyDolar"), 1500);
}

} // namespace
} // namespace store
