// Values reach the file exactly as written: by flush, by tick and when the store goes away.
#include "platform/store/profile_store.h"
#include "temp_dir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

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

// What the file holds while another store has it open: a second store may read it.
std::unique_ptr<ProfileStore> onDisk(const std::filesystem::path& path) {
    OpenResult result = openProfileStore(path);
    EXPECT_NE(result.notice.find("in use by another copy"), std::string::npos) << result.notice;
    EXPECT_EQ(result.notice.find("damaged"), std::string::npos) << result.notice;
    return std::move(result.store);
}

TEST(StorePersistence, FlushWritesEveryValueExactly) {
    TempDir dir;
    auto writer = reopen(dir / "profile.db").store;
    writeAwkwardValues(*writer);
    EXPECT_TRUE(writer->dirty());
    writer->flushAndWait();
    EXPECT_FALSE(writer->dirty());
    expectAwkwardValues(*onDisk(dir / "profile.db"));
}

TEST(StorePersistence, DestroyingTheStoreSavesItsWrites) {
    TempDir dir;
    writeAwkwardValues(*reopen(dir / "nested" / "folders" / "profile.db").store);
    expectAwkwardValues(*reopen(dir / "nested" / "folders" / "profile.db").store);
}

TEST(StorePersistence, AFlushReachesTheDiskWithoutWaitingForIt) {
    TempDir dir;
    const auto path = dir / "profile.db";
    auto store = reopen(path).store;
    store->setInt("MoneyDolar", 5000);
    store->flush();
    // The writer stores it by itself; nothing on this thread waits or calls again.
    for (int tries = 0; tries < 500 && store->dirty(); ++tries) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(store->dirty());
    EXPECT_EQ(onDisk(path)->getInt("MoneyDolar"), 5000);
}

TEST(StorePersistence, TickFlushesOnceTheIntervalHasPassedWhileDirty) {
    TempDir dir;
    const auto path = dir / "profile.db";
    auto store = reopen(path).store;
    store->setInt("Gold", 60);
    store->tick(kFlushIntervalSeconds * 0.6);
    store->flushAndWait();
    EXPECT_EQ(onDisk(path)->getInt("Gold"), 60) << "flushAndWait stores what tick has not handed over yet";

    store->setInt("Gold", 65);
    store->tick(kFlushIntervalSeconds * 0.6);
    EXPECT_TRUE(store->dirty());
    EXPECT_EQ(onDisk(path)->getInt("Gold"), 60);
    store->tick(kFlushIntervalSeconds * 0.6); // hands over
    store->flushAndWait();                    // only waits
    EXPECT_FALSE(store->dirty());
    EXPECT_EQ(onDisk(path)->getInt("Gold"), 65);

    // Time spent clean does not count towards the next flush.
    store->tick(kFlushIntervalSeconds * 10);
    store->setInt("Gold", 70);
    store->tick(kFlushIntervalSeconds * 0.6);
    EXPECT_TRUE(store->dirty());
    // Rewriting the value already held costs no disk write.
    store->tick(kFlushIntervalSeconds);
    store->flushAndWait();
    store->setInt("Gold", 70);
    EXPECT_FALSE(store->dirty());
}

TEST(StorePersistence, AFlushThatCannotWriteKeepsTheKeysForTheNext) {
    TempDir dir;
    const auto path = dir / "profile.db";
    auto store = reopen(path).store;
    store->setInt("MoneyDolar", 1500);

    // Another program holds the write lock.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    store->flushAndWait();
    EXPECT_TRUE(store->dirty());
    store->setInt("Gold", 60); // joins the failed batch
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    store->flushAndWait();
    EXPECT_FALSE(store->dirty());
    store.reset();
    auto reopened = reopen(path).store;
    EXPECT_EQ(reopened->getInt("MoneyDolar"), 1500);
    EXPECT_EQ(reopened->getInt("Gold"), 60);
}

// A second copy of the game on the same profile loads it but never writes it: two copies
// writing would each overwrite the other's progress with their own stale values.
TEST(StorePersistence, ASecondStoreOnTheSameFileReadsItAndSavesNothing) {
    TempDir dir;
    const auto path = dir / "profile.db";
    auto first = reopen(path).store;
    first->setInt("MoneyDolar", 1000);
    first->flushAndWait();

    OpenResult second = openProfileStore(path);
    EXPECT_NE(second.notice.find("in use by another copy of carcity"), std::string::npos) << second.notice;
    EXPECT_NE(second.notice.find("will not be saved"), std::string::npos) << second.notice;
    EXPECT_EQ(second.store->getInt("MoneyDolar"), 1000);

    first->setInt("MoneyDolar", 5000);
    second.store->setInt("MoneyDolar", 1100);
    second.store.reset();
    first.reset();
    EXPECT_EQ(reopen(path).store->getInt("MoneyDolar"), 5000);
}

// The file as it is without its WAL: what a power cut would leave.
int32_t roundInMainFile(const TempDir& dir, const std::filesystem::path& path) {
    const auto copy = dir / "copy" / "profile.db";
    std::filesystem::remove_all(copy.parent_path());
    std::filesystem::create_directories(copy.parent_path());
    std::filesystem::copy_file(path, copy);
    return openProfileStore(copy).store->getInt("Round");
}

TEST(StoreCheckpoints, TheWalStaysSmallAndTheMainFileReceivesTheWrites) {
    TempDir dir;
    const auto path = dir / "profile.db";
    const auto wal = dir / "profile.db-wal";
    auto store = reopen(path).store;
    const std::string bulk(3000, 'x');
    constexpr int kRounds = 3000;
    uintmax_t largestWal = 0;
    // Each round is a commit of its own and appends at least two pages (about 8 KB) to the WAL.
    for (int32_t round = 1; round <= kRounds; ++round) {
        store->setInt("Round", round);
        store->setString("BulkA" + std::to_string(round % 8), bulk + std::to_string(round));
        store->setString("BulkB" + std::to_string(round % 8), bulk + std::to_string(round));
        store->flushAndWait();
        largestWal = std::max(largestWal, std::filesystem::file_size(wal));
    }
    EXPECT_LT(largestWal, 8u << 20) << "tens of MB were appended; checkpoints keep the WAL to a few MB";
    EXPECT_GT(roundInMainFile(dir, path), 0) << "no checkpoint reached the main file";

    // A quiet moment after a write: the writer checkpoints it by itself within about a second.
    store->setInt("Round", kRounds + 1);
    store->flushAndWait();
    int32_t inMainFile = 0;
    for (int tries = 0; tries < 100 && inMainFile != kRounds + 1; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        inMainFile = roundInMainFile(dir, path);
    }
    EXPECT_EQ(inMainFile, kRounds + 1);
}

} // namespace
} // namespace store
