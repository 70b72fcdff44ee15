#pragma once
// The ProfileStore: the game's persistent key-value store of int32, float and string values.
// Reads and writes are in memory; dirty keys are written behind to SQLite by a thread of
// the store's own, so the game's thread never waits for the disk during play.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace store {

class ProfileStore {
public:
    virtual ~ProfileStore() = default;

    // Absent keys (or a key read with another type than it holds) read 0, 0.0 or "".
    virtual int32_t getInt(std::string_view key) const = 0;
    virtual float getFloat(std::string_view key) const = 0;
    // The reference stays valid until that key is written again or the store is destroyed.
    virtual const std::string& getString(std::string_view key) const = 0;

    // A write is visible to the very next read; it reaches disk with the next flush.
    virtual void setInt(std::string_view key, int32_t value) = 0;
    virtual void setFloat(std::string_view key, float value) = 0;
    virtual void setString(std::string_view key, std::string_view value) = 0;

    // Hands a copy of every dirty key to the writer, which stores them in one transaction,
    // and returns without waiting for it. No-op for a memory store or when clean.
    virtual void flush() = 0;
    // Flushes and waits until the writer has stored everything handed over (or tried and
    // failed): for save points such as a scene load and exit.
    virtual void flushAndWait() { flush(); }
    // Called once a frame with real (unscaled) seconds elapsed; flushes when the
    // write-behind interval has passed while dirty.
    virtual void tick(double elapsedSeconds) = 0;
    // Some write is not yet stored on disk (not yet handed over, or handed over and not yet
    // stored, or failed and waiting to be retried).
    virtual bool dirty() const = 0;
    // What happened to the file while the game ran (it was removed, it is written again),
    // for the game's log; each is also on standard error.
    virtual std::vector<std::string> takeNotices() { return {}; }

    // Every key with its value, in key order: a copy of the whole profile, which a replay
    // starts from.
    struct Entry {
        std::string key;
        std::variant<int32_t, float, std::string> value;
    };
    virtual std::vector<Entry> entries() const { return {}; }
};

struct OpenResult {
    std::unique_ptr<ProfileStore> store;
    // Non-empty when something the player should know happened, e.g. a broken file set aside.
    std::string notice;
};

// Opens (creating folders and file as needed) the store at `path`. A file that is not a valid
// store is never overwritten: it is renamed beside itself and a fresh store is started. A
// file that cannot be written (a read-only place, a full disk, another copy of the game
// using it) gives its values in a store that saves nothing, with a notice saying so. Damaged
// values read as their defaults and are named in the notice.
OpenResult openProfileStore(const std::filesystem::path& path);
std::unique_ptr<ProfileStore> makeMemoryStore();
// $XDG_DATA_HOME/carcity/profile.db, falling back to ~/.local/share/carcity/profile.db.
std::filesystem::path defaultProfilePath();

// Seconds between write-behind flushes while dirty: with the few hundredths of a second the
// writer takes to store a batch, what a killed game can lose at most.
inline constexpr double kFlushIntervalSeconds = 0.5;

} // namespace store
