#include "platform/store/profile_database.h"

#include "platform/store/file_moves.h"

#include <sqlite3.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <unistd.h>

namespace store::detail {

void SqliteCloser::operator()(sqlite3* db) const { sqlite3_close_v2(db); }
void StatementFinalizer::operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }

namespace {

// A writer in another process (a second copy of the game) holds the lock only for a few
// milliseconds; waiting longer would stall a frame for nothing, the flush simply retries.
constexpr int kBusyTimeoutMs = 100;

constexpr const char* kCreateSchema =
    "CREATE TABLE entries ("
    " key TEXT PRIMARY KEY NOT NULL,"
    " kind INTEGER NOT NULL,"
    // No declared type, so SQLite never converts a value: text stays text, 1.0 stays real.
    " value"
    ") WITHOUT ROWID";

FileVerdict verdictFor(int resultCode) {
    switch (resultCode & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_FORMAT:
    case SQLITE_MISMATCH:
        return FileVerdict::NotAStore;
    default:
        return FileVerdict::Unavailable;
    }
}

std::string errorOf(sqlite3* db) { return sqlite3_errmsg(db); }

int prepare(sqlite3* db, const char* sql, Statement& out) {
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
    out.reset(raw);
    return rc;
}

// Runs a statement that returns one row and hands its first column to `read`.
template <class Read>
int queryOne(sqlite3* db, const char* sql, Read&& read) {
    Statement statement;
    int rc = prepare(db, sql, statement);
    if (rc != SQLITE_OK) return rc;
    rc = sqlite3_step(statement.get());
    if (rc != SQLITE_ROW) return rc == SQLITE_DONE ? SQLITE_MISMATCH : rc;
    read(statement.get());
    return SQLITE_OK;
}

std::string describeKey(std::string_view key) {
    constexpr size_t kShown = 40;
    std::string shown(key.substr(0, kShown));
    if (key.size() > kShown) shown += "...";
    return "\"" + shown + "\"";
}

// Checks one row of `entries` and stores it; returns why it is unreadable, or "".
std::string loadRow(sqlite3_stmt* row, ValueMap& values) {
    if (sqlite3_column_type(row, 0) != SQLITE_TEXT) return "a key that is not text";
    std::string key(reinterpret_cast<const char*>(sqlite3_column_text(row, 0)),
                    static_cast<size_t>(sqlite3_column_bytes(row, 0)));
    const std::string where = "key " + describeKey(key);
    if (sqlite3_column_type(row, 1) != SQLITE_INTEGER) return where + " has no kind";
    const int64_t kind = sqlite3_column_int64(row, 1);
    const int valueType = sqlite3_column_type(row, 2);

    Slot slot;
    switch (kind) {
    case static_cast<int64_t>(ValueKind::Int): {
        const int64_t v = sqlite3_column_int64(row, 2);
        if (valueType != SQLITE_INTEGER || v < std::numeric_limits<int32_t>::min() ||
            v > std::numeric_limits<int32_t>::max())
            return where + " holds no 32-bit integer";
        slot.value.assign(static_cast<int32_t>(v));
        break;
    }
    case static_cast<int64_t>(ValueKind::Float):
        // SQLite stores NaN as NULL.
        if (valueType == SQLITE_NULL) slot.value.assign(std::numeric_limits<float>::quiet_NaN());
        else if (valueType == SQLITE_FLOAT) slot.value.assign(static_cast<float>(sqlite3_column_double(row, 2)));
        else return where + " holds no float";
        break;
    case static_cast<int64_t>(ValueKind::String):
        if (valueType != SQLITE_TEXT) return where + " holds no string";
        slot.value.assign(std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(row, 2)),
                                           static_cast<size_t>(sqlite3_column_bytes(row, 2))));
        break;
    default:
        return where + " has unknown kind " + std::to_string(kind);
    }
    if (!values.emplace(std::move(key), std::move(slot)).second) return where + " appears twice";
    return {};
}

} // namespace

FileVerdict ProfileDatabase::inspectHeader(const std::filesystem::path& path, std::string& reason) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        reason = std::string("cannot be read: ") + std::strerror(errno);
        return FileVerdict::Unavailable;
    }
    // The SQLite header is 100 bytes; application_id is a big-endian int at offset 68.
    std::array<unsigned char, 100> header{};
    const ssize_t got = ::read(fd, header.data(), header.size());
    const int readErrno = errno;
    ::close(fd);
    if (got < 0) {
        reason = std::string("cannot be read: ") + std::strerror(readErrno);
        return FileVerdict::Unavailable;
    }
    static constexpr char kMagic[] = "SQLite format 3"; // with its terminating zero: 16 bytes
    if (got == 0) {
        reason = "is empty";
        return FileVerdict::NotAStore;
    }
    if (got < static_cast<ssize_t>(header.size()) || std::memcmp(header.data(), kMagic, sizeof kMagic) != 0) {
        reason = "is not an SQLite database";
        return FileVerdict::NotAStore;
    }
    const uint32_t applicationId = uint32_t(header[68]) << 24 | uint32_t(header[69]) << 16 |
                                   uint32_t(header[70]) << 8 | uint32_t(header[71]);
    if (applicationId != static_cast<uint32_t>(kApplicationId)) {
        reason = "is an SQLite database of another program";
        return FileVerdict::NotAStore;
    }
    return FileVerdict::Usable;
}

ProfileDatabase::Opened ProfileDatabase::open(const std::filesystem::path& path) {
    Opened result;
    auto fail = [&](FileVerdict verdict, std::string reason) {
        result.verdict = verdict;
        result.reason = std::move(reason);
        result.values.clear();
        return std::move(result);
    };
    // Turns an SQLite failure into a verdict and a reason that reads after "The profile file X".
    auto failSqlite = [&](int rc, sqlite3* db) {
        const FileVerdict verdict = verdictFor(rc);
        const std::string detail = db ? errorOf(db) : sqlite3_errstr(rc);
        return fail(verdict, (verdict == FileVerdict::NotAStore ? "is damaged: " : "cannot be used: ") + detail);
    };

    if (FileVerdict verdict = inspectHeader(path, result.reason); verdict != FileVerdict::Usable)
        return fail(verdict, result.reason);

    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    Connection connection(raw);
    if (rc != SQLITE_OK) return failSqlite(rc, raw);
    sqlite3_busy_timeout(raw, kBusyTimeoutMs);

    int64_t version = 0;
    rc = queryOne(raw, "PRAGMA user_version", [&](sqlite3_stmt* s) { version = sqlite3_column_int64(s, 0); });
    if (rc != SQLITE_OK) return failSqlite(rc, raw);
    // Older versions would be migrated here, step by step; there are none yet.
    if (version != kSchemaVersion)
        return fail(FileVerdict::NotAStore, "has schema version " + std::to_string(version) +
                                                ", but this build reads version " + std::to_string(kSchemaVersion));

    std::string check;
    rc = queryOne(raw, "PRAGMA quick_check(1)", [&](sqlite3_stmt* s) {
        check = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    });
    if (rc != SQLITE_OK) return failSqlite(rc, raw);
    if (check != "ok") return fail(FileVerdict::NotAStore, "is damaged: " + check);

    Statement select;
    rc = prepare(raw, "SELECT key, kind, value FROM entries", select);
    if (rc == SQLITE_ERROR) return fail(FileVerdict::NotAStore, "has no profile table: " + errorOf(raw));
    if (rc != SQLITE_OK) return failSqlite(rc, raw);
    while ((rc = sqlite3_step(select.get())) == SQLITE_ROW) {
        if (std::string bad = loadRow(select.get(), result.values); !bad.empty())
            return fail(FileVerdict::NotAStore, "has an unreadable row: " + bad);
    }
    if (rc != SQLITE_DONE) return failSqlite(rc, raw);
    select.reset();

    result.verdict = FileVerdict::Usable;
    if (sqlite3_db_readonly(raw, "main") == 1) {
        result.reason = "is read-only";
        return result;
    }
    // WAL: a commit is one append, and a crash at any point leaves the last commit intact.
    // NORMAL skips the fsync per commit: a killed process loses nothing committed, and a
    // power cut loses at most the commits since the last checkpoint (about a second) but
    // never corrupts the file.
    std::string journalMode;
    rc = queryOne(raw, "PRAGMA journal_mode=WAL", [&](sqlite3_stmt* s) {
        journalMode = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    });
    if (rc == SQLITE_OK) rc = sqlite3_exec(raw, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return failSqlite(rc, raw);
    // Checkpoints move to a thread of their own; where SQLite was built without threads, or
    // the file system refuses WAL (then a rollback journal keeps it safe), it does them itself.
    const bool checkpointInBackground = journalMode == "wal" && sqlite3_threadsafe() != 0;
    if (checkpointInBackground) {
        rc = sqlite3_exec(raw, "PRAGMA wal_autocheckpoint=0", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return failSqlite(rc, raw);
    }

    std::unique_ptr<ProfileDatabase> db(new ProfileDatabase(std::move(connection)));
    if (std::string error; !db->prepareWrites(error)) return fail(FileVerdict::Unavailable, "cannot be used: " + error);
    if (checkpointInBackground) db->checkpointer_ = std::make_unique<BackgroundCheckpointer>(path);
    result.db = std::move(db);
    return result;
}

bool ProfileDatabase::create(const std::filesystem::path& path, std::string& error) {
    std::filesystem::path building = withSuffix(path, ".creating");
    // Left behind only by a crash while creating; it never held anything.
    std::error_code ignored;
    std::filesystem::remove(building, ignored);
    for (const char* suffix : kSidecarSuffixes) std::filesystem::remove(withSuffix(building, suffix), ignored);

    {
        sqlite3* raw = nullptr;
        int rc = sqlite3_open_v2(building.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        Connection connection(raw);
        if (rc != SQLITE_OK) {
            error = raw ? errorOf(raw) : sqlite3_errstr(rc);
            return false;
        }
        const std::string script = std::string("PRAGMA journal_mode=WAL; BEGIN; ") + kCreateSchema +
                                   "; PRAGMA application_id=" + std::to_string(kApplicationId) +
                                   "; PRAGMA user_version=" + std::to_string(kSchemaVersion) + "; COMMIT;";
        if (sqlite3_exec(raw, script.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
            error = errorOf(raw);
            connection.reset();
            std::filesystem::remove(building, ignored);
            return false;
        }
        // Closing checkpoints the WAL into the file and removes it, so one file is moved.
        if (sqlite3_close(connection.release()) != SQLITE_OK) {
            error = "could not close the new store";
            return false;
        }
    }
    std::error_code moveError;
    moveNoReplace(building, path, moveError);
    if (moveError) {
        std::filesystem::remove(building, ignored);
        error = moveError.message();
        return false;
    }
    return true;
}

bool ProfileDatabase::prepareWrites(std::string& error) {
    sqlite3* db = connection_.get();
    if (prepare(db, "BEGIN IMMEDIATE", begin_) != SQLITE_OK ||
        prepare(db, "INSERT OR REPLACE INTO entries (key, kind, value) VALUES (?1, ?2, ?3)", upsert_) != SQLITE_OK ||
        prepare(db, "COMMIT", commit_) != SQLITE_OK || prepare(db, "ROLLBACK", rollback_) != SQLITE_OK) {
        error = errorOf(db);
        return false;
    }
    return true;
}

bool ProfileDatabase::run(const Statement& statement, std::string& error) {
    const int rc = sqlite3_step(statement.get());
    sqlite3_reset(statement.get());
    if (rc == SQLITE_DONE) return true;
    error = errorOf(connection_.get());
    return false;
}

bool ProfileDatabase::write(const PendingList& pending, std::string& error) {
    if (!run(begin_, error)) return false;
    sqlite3_stmt* upsert = upsert_.get();
    for (const ValueMap::value_type* entry : pending) {
        const std::string& key = entry->first;
        const StoredValue& value = entry->second.value;
        // SQLITE_STATIC: the bytes outlive the step, and every step rebinds all three.
        sqlite3_bind_text(upsert, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        sqlite3_bind_int(upsert, 2, static_cast<int>(value.kind));
        switch (value.kind) {
        case ValueKind::Int: sqlite3_bind_int(upsert, 3, value.intValue); break;
        case ValueKind::Float:
            if (std::isnan(value.floatValue)) sqlite3_bind_null(upsert, 3);
            else sqlite3_bind_double(upsert, 3, value.floatValue);
            break;
        case ValueKind::String:
            sqlite3_bind_text(upsert, 3, value.stringValue.data(), static_cast<int>(value.stringValue.size()),
                              SQLITE_STATIC);
            break;
        }
        if (!run(upsert_, error)) {
            std::string ignored;
            run(rollback_, ignored);
            return false;
        }
    }
    if (run(commit_, error)) {
        if (checkpointer_) checkpointer_->commitHappened();
        return true;
    }
    std::string ignored;
    run(rollback_, ignored);
    return false;
}

} // namespace store::detail
