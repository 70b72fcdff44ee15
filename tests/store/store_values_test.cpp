// What every store, memory or file, promises a script: defaults, one type per key.
#include "platform/store/profile_store.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace store {
namespace {

using testing::TempDir;

// Runs every StoreValues test twice, once against a memory store and once against a file store, so
// both must give the same answers. GetParam() picks the kind while the fixture is built, and each
// test gets a new store and folder, so no value carries over. The second half checks
// defaultProfilePath(), whose answer depends on environment variables shared by the whole process.
// That fixture saves them before each case and puts them back afterwards.
class StoreValues : public ::testing::TestWithParam<bool> {
protected:
    // Must stay above store: members are built in order and destroyed in reverse, so the folder
    // exists before the file is opened and outlives the store.
    TempDir dir;
    std::unique_ptr<ProfileStore> store = GetParam() ? openProfileStore(dir / "profile.db").store : makeMemoryStore();
};

TEST_P(StoreValues, AbsentKeysReadTheDefaultOfEachType) {
    EXPECT_EQ(store->getInt("MoneyDolar"), 0);
    EXPECT_EQ(store->getFloat("FuelCapacity"), 0.0f);
    EXPECT_EQ(store->getString("UserName"), "");
    // The reads above must not create entries or count as changes to be saved.
    EXPECT_FALSE(store->dirty());
}

TEST_P(StoreValues, AKeyHoldsOnlyTheTypeLastWritten) {
    store->setInt("Araba3", 14);
    EXPECT_EQ(store->getInt("Araba3"), 14);
    // A read under another type gives that type's default and does not convert: the stored 14 does
    // not come back as 14.0.
    EXPECT_EQ(store->getFloat("Araba3"), 0.0f);
    EXPECT_EQ(store->getString("Araba3"), "");

    store->setFloat("Araba3", 0.05f);
    EXPECT_EQ(store->getInt("Araba3"), 0);
    EXPECT_EQ(store->getFloat("Araba3"), 0.05f);

    store->setString("Araba3", "blue");
    EXPECT_EQ(store->getFloat("Araba3"), 0.0f);
    EXPECT_EQ(store->getString("Araba3"), "blue");

    store->setInt("Araba3", 2);
    EXPECT_EQ(store->getString("Araba3"), "");
    EXPECT_EQ(store->getInt("Araba3"), 2);
    // Keys are case-sensitive and composed keys are plain text.
    EXPECT_EQ(store->getInt("araba3"), 0);
    EXPECT_EQ(store->getInt("Araba" + std::to_string(3)), 2);
}

INSTANTIATE_TEST_SUITE_P(MemoryAndFile, StoreValues, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "File" : "Memory"; });

struct PathCase {
    const char* name;
    const char* xdgDataHome; // nullptr: unset
    const char* home;
    const char* expected;
};

class DefaultProfilePath : public ::testing::TestWithParam<PathCase> {
protected:
    void SetUp() override {
        save("XDG_DATA_HOME", savedXdg_);
        save("HOME", savedHome_);
    }
    void TearDown() override {
        restore("XDG_DATA_HOME", savedXdg_);
        restore("HOME", savedHome_);
    }

private:
    static void save(const char* name, std::optional<std::string>& into) {
        // Copied into a string because a later setenv may invalidate the pointer. An unset
        // variable leaves the optional empty, which tells restore to unset it; a variable set to
        // "" stays distinct from that.
        if (const char* v = std::getenv(name)) into = v;
    }
    static void restore(const char* name, const std::optional<std::string>& value) {
        if (value) setenv(name, value->c_str(), 1);
        else unsetenv(name);
    }
    std::optional<std::string> savedXdg_, savedHome_;
};

TEST_P(DefaultProfilePath, FollowsTheXdgDataDirectory) {
    const PathCase& c = GetParam();
    if (c.xdgDataHome) setenv("XDG_DATA_HOME", c.xdgDataHome, 1);
    else unsetenv("XDG_DATA_HOME");
    setenv("HOME", c.home, 1);
    EXPECT_EQ(defaultProfilePath(), std::filesystem::path(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DefaultProfilePath,
    ::testing::Values(PathCase{"XdgSet", "/data/me", "/home/me", "/data/me/carcity/profile.db"},
                      PathCase{"XdgUnset", nullptr, "/home/me", "/home/me/.local/share/carcity/profile.db"},
                      PathCase{"XdgEmpty", "", "/home/me", "/home/me/.local/share/carcity/profile.db"},
                      // A relative XDG_DATA_HOME is invalid and ignored.
                      PathCase{"XdgRelative", "data", "/home/me", "/home/me/.local/share/carcity/profile.db"}),
    [](const auto& info) { return info.param.name; });

} // namespace
} // namespace store
