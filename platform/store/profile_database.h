#pragma once
// The SQLite file behind a ProfileStore: checks that a file is ours before touching it,
// loads it, and writes batches of changed keys in one transaction each.
#include "platform/store/background_checkpointer.h"
#include "platform/store/stored_value.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace store::detail {

// Marks the file as a carcity profile, so another program's SQLite file is never taken for ours.
inline constexpr int32_t kApplicationId = 0x43617243; // "CarC"
// Bump with a migration step in ProfileDatabase::open when the table changes.
inline constexpr int32_t kSchemaVersion = 1;

enum class FileVerdict {
    Usable,      // opened and loaded
    NotAStore,   // its content is not a valid profile: set it aside, never overwrite it
    Unavailable, // could not be read or written right now (permissions, locks, I/O): leave it alone
};

struct SqliteCloser { void operator()(sqlite3* db) const; };
struct StatementFinalizer { void operator()(sqlite3_stmt* statement) const; };
using Connection = std::unique_ptr<sqlite3, SqliteCloser>;
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

class ProfileDatabase {
public:
    struct Opened {
        FileVerdict verdict = FileVerdict::Unavailable;
        std::string reason;                   // why, when not Usable
        std::unique_ptr<ProfileDatabase> db;  // null when not Usable or when the file is read-only
        ValueMap values;                      // every row, also when the file is read-only
    };

    // Looks only at the first bytes, without SQLite, so a foreign file is never opened for writing.
    static FileVerdict inspectHeader(const std::filesystem::path& path, std::string& reason);
    static Opened open(const std::filesystem::path& path);
    // Builds an empty store beside `path` and moves it into place, so `path` only ever
    // holds a complete store. Fails if `path` already exists.
    static bool create(const std::filesystem::path& path, std::string& error);

    // Writes every pending key in one transaction; on failure nothing is written.
    bool write(const PendingList& pending, std::string& error);

private:
    explicit ProfileDatabase(Connection connection) : connection_(std::move(connection)) {}
    bool prepareWrites(std::string& error);
    bool run(const Statement& statement, std::string& error);

    Connection connection_;
    Statement begin_, upsert_, commit_, rollback_;
    // Declared last so it stops first: the main connection then closes last, which
    // checkpoints and removes the WAL.
    std::unique_ptr<BackgroundCheckpointer> checkpointer_;
};

} // namespace store::detail
