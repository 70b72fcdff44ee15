#include "platform/store/profile_database.h"

#include "platform/store/file_moves.h"
#include "platform/store/page_reader.h"
#include "platform/store/row_checksum.h"

#include <sqlite3.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <unistd.h>

namespace store::detail {

void SqliteCloser::operator()(sqlite3* db) const { sqlite3_close_v2(db); }
void StatementFinalizer::operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }

struct ValueFreer { void operator()(sqlite3_value* v) const { sqlite3_value_free(v); } };
using OwnedValue = std::unique_ptr<sqlite3_value, ValueFreer>;

// A row that failed its checks, copied as it was read so that it can be kept aside.
struct DamagedRow {
    std::array<OwnedValue, 4> columns; // key, kind, value, checksum
    std::string description;
};

namespace {

// Only the writer thread and a game starting up wait here, never a frame; another program
// holding the lock gets this long before a write is retried.
constexpr int kBusyTimeoutMs = 250;
// After a checkpoint the WAL starts again from its beginning; a burst larger than this is
// cut back to it, so the file does not keep the size of its largest burst.
constexpr int64_t kWalSizeLimitBytes = 1 << 20;

constexpr const char* kCreateSchema =
    "CREATE TABLE entries ("
    " key TEXT PRIMARY KEY NOT NULL,"
    " kind INTEGER NOT NULL,"
    // No declared type, so SQLite never converts a value: text stays text, 1.0 stays real.
    " value,"
    // rowChecksum of the other three; NULL for a row written by a build without checksums.
    " checksum INTEGER"
    ") WITHOUT ROWID";
// The table as builds before the checksums made it; they gain the column on open.
constexpr const char* kUncheckedSchema =
    "CREATE TABLE entries ( key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) WITHOUT ROWID";
constexpr const char* kDamagedSchema = "CREATE TABLE damaged_entries (key, kind, value, checksum, found TEXT)";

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

// SQLite says "disk I/O error" for a full disk; the player needs to read what is wrong.
std::string errorOf(sqlite3* db) {
    const int code = sqlite3_errcode(db) & 0xff;
    if (code == SQLITE_FULL) return "the disk is full";
    if (code == SQLITE_IOERR || code == SQLITE_CANTOPEN) {
        switch (sqlite3_system_errno(db)) {
        case ENOSPC: return "the disk is full";
        case EDQUOT: return "the disk quota is used up";
        case EROFS: return "the disk is read-only";
        default: break;
        }
    }
    return sqlite3_errmsg(db);
}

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

std::string_view bytesOf(sqlite3_stmt* row, int column) {
    const void* data = sqlite3_column_blob(row, column);
    return {static_cast<const char*>(data), static_cast<size_t>(sqlite3_column_bytes(row, column))};
}

DiskValue diskValueOf(sqlite3_stmt* row, int column) {
    DiskValue v;
    v.type = sqlite3_column_type(row, column);
    switch (v.type) {
    case SQLITE_INTEGER: v.integer = sqlite3_column_int64(row, column); break;
    case SQLITE_FLOAT: v.real = sqlite3_column_double(row, column); break;
    case SQLITE_TEXT:
    case SQLITE_BLOB: v.bytes = bytesOf(row, column); break;
    default: break;
    }
    return v;
}

DiskValue diskValueOf(const StoredValue& value) {
    DiskValue v;
    v.type = SQLITE_NULL; // SQLite stores NaN as NULL
    switch (value.kind) {
    case ValueKind::Int:
        v.type = SQLITE_INTEGER;
        v.integer = value.intValue;
        break;
    case ValueKind::Float:
        if (std::isnan(value.floatValue)) break;
        v.type = SQLITE_FLOAT;
        v.real = value.floatValue;
        break;
    case ValueKind::String:
        v.type = SQLITE_TEXT;
        v.bytes = value.stringValue;
        break;
    }
    return v;
}

std::string describeKey(std::string_view key) {
    constexpr size_t kShown = 40;
    std::string shown(key.substr(0, kShown));
    if (key.size() > kShown) shown += "...";
    return "\"" + shown + "\"";
}

// A profile file is outside input: nothing in it may run code when the game writes, and
// SQL it carries is never trusted.
void harden(sqlite3* db) {
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
}

// SQL split into lower-case words, quoted names and punctuation, so that two texts compare
// equal when only their spacing or letter case differs.
std::vector<std::string> tokensOf(std::string_view sql) {
    std::vector<std::string> tokens;
    for (size_t i = 0; i < sql.size();) {
        const unsigned char c = static_cast<unsigned char>(sql[i]);
        if (std::isspace(c)) {
            ++i;
        } else if (std::isalnum(c) || c == '_') {
            std::string word;
            for (; i < sql.size() && (std::isalnum(static_cast<unsigned char>(sql[i])) || sql[i] == '_'); ++i)
                word += static_cast<char>(std::tolower(static_cast<unsigned char>(sql[i])));
            tokens.push_back(std::move(word));
        } else if (c == '"' || c == '\'' || c == '`' || c == '[') {
            const char close = c == '[' ? ']' : static_cast<char>(c);
            const size_t end = sql.find(close, i + 1);
            const size_t stop = end == std::string_view::npos ? sql.size() : end + 1;
            tokens.emplace_back(sql.substr(i, stop - i));
            i = stop;
        } else {
            tokens.emplace_back(1, static_cast<char>(c));
            ++i;
        }
    }
    return tokens;
}

// What in the file's schema differs from the tables this game makes, or "" when nothing
// does (or when there is no profile table at all, which the read reports by itself).
std::string layoutDifference(sqlite3* db) {
    Statement schema;
    if (prepare(db, "SELECT type, name, tbl_name, sql FROM sqlite_schema", schema) != SQLITE_OK) return "";
    auto text = [&](int column) {
        const unsigned char* t = sqlite3_column_text(schema.get(), column);
        return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
    };
    std::string difference;
    bool hasEntries = false;
    while (sqlite3_step(schema.get()) == SQLITE_ROW) {
        const std::string type = text(0), name = text(1), table = text(2);
        const std::vector<std::string> sql = tokensOf(text(3));
        bool ours = false;
        if (type == "table" && name == "entries") {
            hasEntries = true;
            ours = sql == tokensOf(kCreateSchema) || sql == tokensOf(kUncheckedSchema);
        } else if (type == "table" && name == "damaged_entries") {
            ours = sql == tokensOf(kDamagedSchema);
        }
        if (ours) continue;
        std::string what = "the " + type + " " + describeKey(name);
        if (type == "table" && (name == "entries" || name == "damaged_entries")) what += " declared otherwise";
        else if (type != "table" && !table.empty()) what += " on " + describeKey(table);
        difference += (difference.empty() ? "" : ", ") + what;
    }
    return hasEntries ? difference : "";
}

struct Loaded {
    ValueMap values;
    std::vector<DamagedRow> damaged;
    std::vector<std::string> unchecked; // keys of rows without a checksum
};

RawRow rowOf(sqlite3_stmt* statement) {
    RawRow row;
    for (int column = 0; column < 4; ++column) row[column] = diskValueOf(statement, column);
    return row;
}

// Checks one row of `entries` and stores it; returns why it is unreadable, or "".
std::string loadRow(const RawRow& row, Loaded& loaded) {
    if (row[0].type != SQLITE_TEXT) return "a row whose key is not text";
    std::string key(row[0].bytes);
    const std::string where = "key " + describeKey(key);
    if (row[1].type != SQLITE_INTEGER) return where + " has no kind";
    const int64_t kind = row[1].integer;
    const DiskValue& value = row[2];

    const int checksumType = row[3].type;
    if (checksumType == SQLITE_INTEGER) {
        if (row[3].integer != rowChecksum(key, kind, value)) return where + " does not match its checksum";
    } else if (checksumType != SQLITE_NULL) {
        return where + " has a damaged checksum";
    }

    Slot slot;
    switch (kind) {
    case static_cast<int64_t>(ValueKind::Int):
        if (value.type != SQLITE_INTEGER || value.integer < std::numeric_limits<int32_t>::min() ||
            value.integer > std::numeric_limits<int32_t>::max())
            return where + " holds no 32-bit integer";
        slot.value.assign(static_cast<int32_t>(value.integer));
        break;
    case static_cast<int64_t>(ValueKind::Float):
        if (value.type == SQLITE_NULL) slot.value.assign(std::numeric_limits<float>::quiet_NaN());
        else if (value.type != SQLITE_FLOAT) return where + " holds no float";
        // The game only writes floats; a finite number past a float's range would read as infinity.
        else if (std::isfinite(value.real) && std::abs(value.real) > std::numeric_limits<float>::max())
            return where + " holds a float out of range";
        else slot.value.assign(static_cast<float>(value.real));
        break;
    case static_cast<int64_t>(ValueKind::String):
        if (value.type != SQLITE_TEXT) return where + " holds no string";
        slot.value.assign(value.bytes);
        break;
    default:
        return where + " has unknown kind " + std::to_string(kind);
    }
    if (loaded.values.contains(key)) return where + " appears twice";
    if (checksumType == SQLITE_NULL) loaded.unchecked.push_back(key);
    loaded.values.emplace(std::move(key), std::move(slot));
    return {};
}

void keepDamaged(sqlite3_stmt* row, std::string description, Loaded& loaded) {
    DamagedRow damaged;
    for (int column = 0; column < 4; ++column) damaged.columns[column].reset(sqlite3_value_dup(sqlite3_column_value(row, column)));
    damaged.description = std::move(description);
    loaded.damaged.push_back(std::move(damaged));
}

// Percent-encodes a path for an SQLite URI filename.
std::string uriOf(const std::filesystem::path& path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (unsigned char c : path.string()) {
        if (std::isalnum(c) || std::strchr("/-._~", c)) uri += static_cast<char>(c);
        else uri += {'%', kHex[c >> 4], kHex[c & 15]};
    }
    return uri;
}

} // namespace

ProfileDatabase::ProfileDatabase(Connection connection) : connection_(std::move(connection)) {
    sqlite3_wal_hook(connection_.get(), &ProfileDatabase::onWalCommit, this);
}

ProfileDatabase::~ProfileDatabase() = default;

int ProfileDatabase::onWalCommit(void* self, sqlite3*, const char*, int pages) {
    static_cast<ProfileDatabase*>(self)->walPages_ = pages;
    return SQLITE_OK;
}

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

namespace {

// Checks and loads an opened file; with `writable`, also readies it for writes and repairs
// what the checks found.
ProfileDatabase::Opened load(Connection connection, bool writable,
                             std::unique_ptr<ProfileDatabase> (*makeWriter)(Connection, const Loaded&, std::string&)) {
    ProfileDatabase::Opened result;
    sqlite3* raw = connection.get();
    auto fail = [&](FileVerdict verdict, std::string reason) {
        result.verdict = verdict;
        result.reason = std::move(reason);
        result.values.clear();
        result.damaged.clear();
        return std::move(result);
    };
    // Turns an SQLite failure into a verdict and a reason that reads after "The profile file X".
    auto failSqlite = [&](int rc) {
        const FileVerdict verdict = verdictFor(rc);
        result.damagedStructure = verdict == FileVerdict::NotAStore;
        const char* unavailable = writable ? "cannot be written: " : "cannot be read: ";
        return fail(verdict, (verdict == FileVerdict::NotAStore ? "is damaged: " : unavailable) + errorOf(raw));
    };
    sqlite3_busy_timeout(raw, kBusyTimeoutMs);

    int64_t version = 0;
    int rc = queryOne(raw, "PRAGMA user_version", [&](sqlite3_stmt* s) { version = sqlite3_column_int64(s, 0); });
    if (rc != SQLITE_OK) return failSqlite(rc);
    // Older versions would be migrated here, step by step; there are none yet.
    if (version != kSchemaVersion)
        return fail(FileVerdict::NotAStore, "has schema version " + std::to_string(version) +
                                                ", but this build reads version " + std::to_string(kSchemaVersion));

    std::string check;
    rc = queryOne(raw, "PRAGMA quick_check(1)", [&](sqlite3_stmt* s) {
        check = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    });
    if (rc != SQLITE_OK) return failSqlite(rc);
    if (check != "ok") {
        result.damagedStructure = true;
        return fail(FileVerdict::NotAStore, "is damaged: " + check);
    }
    // A file whose tables differ from the game's (a trigger, another collation, a constraint)
    // is only read: its values go to a fresh file of the game's own tables.
    const std::string difference = writable ? layoutDifference(raw) : "";

    Statement select;
    rc = prepare(raw, "SELECT key, kind, value FROM entries", select);
    if (rc == SQLITE_ERROR) return fail(FileVerdict::NotAStore, "has no profile table: " + errorOf(raw));
    if (rc != SQLITE_OK) return failSqlite(rc);
    // A file from a build before checksums gets the column; read-only, its rows read unchecked.
    rc = prepare(raw, "SELECT key, kind, value, checksum FROM entries", select);
    if (rc == SQLITE_ERROR && writable && difference.empty() && sqlite3_db_readonly(raw, "main") != 1) {
        rc = sqlite3_exec(raw, "ALTER TABLE entries ADD COLUMN checksum INTEGER", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return failSqlite(rc);
        rc = prepare(raw, "SELECT key, kind, value, checksum FROM entries", select);
    } else if (rc == SQLITE_ERROR) {
        rc = prepare(raw, "SELECT key, kind, value, NULL FROM entries", select);
    }
    if (rc != SQLITE_OK) return failSqlite(rc);

    Loaded loaded;
    while ((rc = sqlite3_step(select.get())) == SQLITE_ROW) {
        if (std::string bad = loadRow(rowOf(select.get()), loaded); !bad.empty()) keepDamaged(select.get(), std::move(bad), loaded);
    }
    if (rc != SQLITE_DONE) return failSqlite(rc);
    select.reset();

    if (!difference.empty()) {
        result.verdict = FileVerdict::NotAStore;
        result.reason = "has tables this game does not make (" + difference + ")";
        result.foreignLayout = true;
    } else if (writable) {
        std::string error;
        result.db = makeWriter(std::move(connection), loaded, error);
        if (!result.db) return fail(FileVerdict::Unavailable, "cannot be written: " + error);
        result.verdict = FileVerdict::Usable;
    } else {
        result.verdict = FileVerdict::Usable;
    }
    result.values = std::move(loaded.values);
    for (DamagedRow& row : loaded.damaged) result.damaged.push_back(std::move(row.description));
    return result;
}

} // namespace

ProfileDatabase::Opened ProfileDatabase::open(const std::filesystem::path& path) {
    Opened result;
    if (FileVerdict verdict = inspectHeader(path, result.reason); verdict != FileVerdict::Usable) {
        result.verdict = verdict;
        return result;
    }
    if (sqlite3_threadsafe() == 0) {
        result.reason = "cannot be written: this SQLite library is built without threads";
        return result;
    }
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    Connection connection(raw);
    if (raw) harden(raw);
    if (rc != SQLITE_OK) {
        result.verdict = verdictFor(rc);
        result.reason = "cannot be written: " + (raw ? errorOf(raw) : std::string(sqlite3_errstr(rc)));
        return result;
    }
    return load(std::move(connection), true, [](Connection c, const Loaded& loaded, std::string& error) {
        sqlite3* db = c.get();
        if (sqlite3_db_readonly(db, "main") == 1) {
            error = "the file is read-only";
            return std::unique_ptr<ProfileDatabase>();
        }
        // WAL: a commit is one append, and a crash at any point leaves the last commit intact.
        // NORMAL skips the fsync per commit: a killed process loses nothing committed, and a
        // power cut loses at most the commits since the last checkpoint (about a second) but
        // never corrupts the file.
        std::string journalMode;
        int rc = queryOne(db, "PRAGMA journal_mode=WAL", [&](sqlite3_stmt* s) {
            journalMode = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        });
        // The writer thread checkpoints on its own schedule; where the file system refuses
        // WAL, a rollback journal keeps the file safe and needs none.
        const std::string pragmas = "PRAGMA synchronous=NORMAL; PRAGMA wal_autocheckpoint=0; PRAGMA journal_size_limit=" +
                                    std::to_string(kWalSizeLimitBytes);
        if (rc == SQLITE_OK) rc = sqlite3_exec(db, pragmas.c_str(), nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            error = errorOf(db);
            return std::unique_ptr<ProfileDatabase>();
        }
        std::unique_ptr<ProfileDatabase> database(new ProfileDatabase(std::move(c)));
        if (!database->prepareWrites(error)) return std::unique_ptr<ProfileDatabase>();
        if ((!loaded.damaged.empty() || !loaded.unchecked.empty()) &&
            !database->repair(loaded.values, loaded.damaged, loaded.unchecked, error))
            return std::unique_ptr<ProfileDatabase>();
        return database;
    });
}

ProfileDatabase::Opened ProfileDatabase::openReadOnly(const std::filesystem::path& path) {
    Opened result;
    if (FileVerdict verdict = inspectHeader(path, result.reason); verdict != FileVerdict::Usable) {
        result.verdict = verdict;
        return result;
    }
    auto attempt = [](const std::string& name, int flags) {
        sqlite3* raw = nullptr;
        const int rc = sqlite3_open_v2(name.c_str(), &raw, flags, nullptr);
        Connection connection(raw);
        if (raw) harden(raw);
        if (rc != SQLITE_OK) {
            Opened failed;
            failed.verdict = verdictFor(rc);
            failed.reason = "cannot be read: " + (raw ? errorOf(raw) : std::string(sqlite3_errstr(rc)));
            return failed;
        }
        return load(std::move(connection), false, nullptr);
    };
    result = attempt(path.string(), SQLITE_OPEN_READONLY);
    if (result.verdict != FileVerdict::Unavailable) return result;
    // SQLite reads a WAL file only through its shared-memory file beside it, which a read-only
    // folder or a full disk cannot hold; the main file alone holds every checkpointed write.
    result = attempt(uriOf(path) + "?immutable=1", SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
    std::error_code error;
    const std::filesystem::path wal = withSuffix(path, "-wal");
    if (result.verdict == FileVerdict::Usable && std::filesystem::file_size(wal, error) > 0 && !error)
        result.caveat = "its latest changes, in " + wal.string() + ", cannot be read";
    return result;
}

ValueMap ProfileDatabase::salvage(const std::filesystem::path& path) {
    Loaded loaded;
    // SQLite's cursors see the WAL and stop at the first page they cannot read: forward they
    // give the rows before it, backward the rows after it.
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    Connection connection(raw);
    if (raw) harden(raw);
    for (const char* order : {"ASC", "DESC"}) {
        Statement select;
        const std::string sql = std::string("SELECT key, kind, value, checksum FROM entries ORDER BY key ") + order;
        if (rc != SQLITE_OK || prepare(raw, sql.c_str(), select) != SQLITE_OK) break;
        while (sqlite3_step(select.get()) == SQLITE_ROW) loadRow(rowOf(select.get()), loaded);
    }
    connection.reset();
    // Then every sound page on its own, for rows between damaged pages or under a damaged
    // branch; a key the cursors read keeps their value.
    forEachRawRow(path, [&](const RawRow& row) { loadRow(row, loaded); });
    // Only a checksum vouches for a row read from a damaged file.
    for (const std::string& key : loaded.unchecked) loaded.values.erase(key);
    return std::move(loaded.values);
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
        prepare(db, "INSERT OR REPLACE INTO entries (key, kind, value, checksum) VALUES (?1, ?2, ?3, ?4)", upsert_) !=
            SQLITE_OK ||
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

bool ProfileDatabase::upsert(std::string_view key, const StoredValue& value, std::string& error) {
    sqlite3_stmt* upsert = upsert_.get();
    const DiskValue disk = diskValueOf(value);
    // SQLITE_STATIC: the bytes outlive the step, and every step rebinds all four.
    sqlite3_bind_text(upsert, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    sqlite3_bind_int(upsert, 2, static_cast<int>(value.kind));
    switch (disk.type) {
    case SQLITE_INTEGER: sqlite3_bind_int64(upsert, 3, disk.integer); break;
    case SQLITE_FLOAT: sqlite3_bind_double(upsert, 3, disk.real); break;
    case SQLITE_TEXT: sqlite3_bind_text(upsert, 3, disk.bytes.data(), static_cast<int>(disk.bytes.size()), SQLITE_STATIC); break;
    default: sqlite3_bind_null(upsert, 3); break;
    }
    sqlite3_bind_int64(upsert, 4, rowChecksum(key, static_cast<int64_t>(value.kind), disk));
    return run(upsert_, error);
}

bool ProfileDatabase::write(const BatchQueue& batches, std::string& error) {
    if (!run(begin_, error)) return false;
    for (const WriteBatch& batch : batches) {
        for (const PendingWrite& write : batch) {
            if (!upsert(write.key, write.value, error)) {
                std::string ignored;
                run(rollback_, ignored);
                return false;
            }
        }
    }
    if (run(commit_, error)) return true;
    std::string ignored;
    run(rollback_, ignored);
    return false;
}

bool ProfileDatabase::repair(const ValueMap& values, const std::vector<DamagedRow>& damaged,
                             const std::vector<std::string>& uncheckedKeys, std::string& error) {
    sqlite3* db = connection_.get();
    auto abandon = [&] {
        error = errorOf(db);
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    };
    if (!run(begin_, error)) return false;
    if (!damaged.empty()) {
        const std::string createDamaged = std::string(kDamagedSchema).insert(13, "IF NOT EXISTS ");
        if (sqlite3_exec(db, createDamaged.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
            return abandon();
        Statement keep;
        if (prepare(db, "INSERT INTO damaged_entries VALUES (?1, ?2, ?3, ?4, datetime('now'))", keep) != SQLITE_OK)
            return abandon();
        for (const DamagedRow& row : damaged) {
            for (int column = 0; column < 4; ++column) sqlite3_bind_value(keep.get(), column + 1, row.columns[column].get());
            if (!run(keep, error)) return abandon();
        }
        // A damaged key may sort wrongly or repeat a sound one, so a damaged row cannot be
        // found by its key: the sound rows are written again instead.
        if (sqlite3_exec(db, "DELETE FROM entries", nullptr, nullptr, nullptr) != SQLITE_OK) return abandon();
        for (const auto& [key, slot] : values)
            if (!upsert(key, slot.value, error)) return abandon();
    } else {
        for (const std::string& key : uncheckedKeys)
            if (!upsert(key, values.find(key)->second.value, error)) return abandon();
    }
    if (!run(commit_, error)) return abandon();
    return true;
}

void ProfileDatabase::checkpoint() {
    // PASSIVE never waits: what a reader still needs is copied next time.
    int logPages = 0, copiedPages = 0;
    if (sqlite3_wal_checkpoint_v2(connection_.get(), nullptr, SQLITE_CHECKPOINT_PASSIVE, &logPages, &copiedPages) ==
            SQLITE_OK &&
        logPages == copiedPages)
        walPages_ = 0;
}

} // namespace store::detail
