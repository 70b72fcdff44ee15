#pragma once
// The SQLite file behind a ProfileStore: checks that a file is ours before touching it,
// loads it, checks every row against its checksum, and writes batches of changed keys in
// one transaction each.
#include "platform/store/stored_value.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace store::detail {

// Marks the file as a carcity profile, so another program's SQLite file is never taken for ours.
inline constexpr int32_t kApplicationId = 0x43617243; // "CarC"
// Bump with a migration step in ProfileDatabase::open when the table changes in a way older
// builds cannot read. Added columns and tables (the checksums) keep the version, so an older
// build still loads and saves the file.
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
struct DamagedRow;

class ProfileDatabase {
public:
    struct Opened {
        FileVerdict verdict = FileVerdict::Unavailable;
        std::string reason;                   // why, when not Usable
        std::unique_ptr<ProfileDatabase> db;  // null unless Usable and opened for writing
        ValueMap values;                      // every sound row
        // One line per row whose value failed its checks: it reads as its default and, when
        // the file is writable, was moved to the table damaged_entries.
        std::vector<std::string> damaged;
        std::string caveat;                   // what a read-only load may have missed
        bool damagedStructure = false;        // NotAStore because SQLite found its pages damaged
        // NotAStore because its tables differ from the game's; `values` holds what was read.
        bool foreignLayout = false;
    };

    // Looks only at the first bytes, without SQLite, so a foreign file is never opened for writing.
    static FileVerdict inspectHeader(const std::filesystem::path& path, std::string& reason);
    static Opened open(const std::filesystem::path& path);
    // Loads without writing anything, for a file this process cannot or must not write. Where
    // SQLite cannot open it for reading either (a read-only folder, a full disk), reads the
    // main file alone.
    static Opened openReadOnly(const std::filesystem::path& path);
    // The rows of a damaged file that SQLite can still read and whose checksums hold.
    static ValueMap salvage(const std::filesystem::path& path);
    // Builds an empty store beside `path` and moves it into place, so `path` only ever
    // holds a complete store. Fails if `path` already exists.
    static bool create(const std::filesystem::path& path, std::string& error);

    ~ProfileDatabase();

    // Writes the batches in one transaction; on failure nothing is written.
    bool write(const BatchQueue& batches, std::string& error);
    // Pages of committed writes waiting in the WAL to be copied into the file.
    int walPages() const { return walPages_; }
    // Copies the WAL into the file (the disk sync happens here) without waiting for anyone.
    void checkpoint();

private:
    explicit ProfileDatabase(Connection connection);
    bool prepareWrites(std::string& error);
    bool run(const Statement& statement, std::string& error);
    bool upsert(std::string_view key, const StoredValue& value, std::string& error);
    // Moves damaged rows to damaged_entries and gives unchecked rows (written by an older
    // build) their checksums, in one transaction.
    bool repair(const ValueMap& values, const std::vector<DamagedRow>& damaged,
                const std::vector<std::string>& uncheckedKeys, std::string& error);
    static int onWalCommit(void* self, sqlite3*, const char*, int pages);

    Connection connection_;
    Statement begin_, upsert_, commit_, rollback_;
    int walPages_ = 0;
};

} // namespace store::detail
