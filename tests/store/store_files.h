#pragma once
// Profile files made for a test: a small played profile, and SQL run on a file directly, as
// another program (or damage) would change it.
#include "platform/store/profile_store.h"
#include "temp_dir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>

namespace store::testing {

inline void execSql(const std::filesystem::path& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

// "UserName" "Ali", "FuelCapacity" 100.0, "MoneyDolar" 5000 and "Araba<i>" = i for i < keys;
// closed, so that the whole profile is in the main file.
inline void makeStore(const std::filesystem::path& path, int keys = 3) {
    auto s = openProfileStore(path).store;
    s->setString("UserName", "Ali");
    s->setFloat("FuelCapacity", 100.0f);
    s->setInt("MoneyDolar", 5000);
    for (int i = 0; i < keys; ++i) s->setInt("Araba" + std::to_string(i), i);
}

// makeStore's profile, as "profile.db" in a folder of its own that goes with it.
struct PlayedProfile {
    TempDir dir;
    std::filesystem::path path = dir / "profile.db";
    explicit PlayedProfile(int keys = 3) { makeStore(path, keys); }
};

inline void expectMadeStore(const ProfileStore& s, int keys = 3) {
    EXPECT_EQ(s.getString("UserName"), "Ali");
    EXPECT_EQ(s.getFloat("FuelCapacity"), 100.0f);
    EXPECT_EQ(s.getInt("MoneyDolar"), 5000);
    for (int i = 0; i < keys; ++i) EXPECT_EQ(s.getInt("Araba" + std::to_string(i)), i);
}

} // namespace store::testing
