// Opening a profile: every way a file can be unusable ends in a working store and, where the
// player should know, a notice. A file that is not a valid store is moved aside, never
// overwritten; a file that cannot be written still gives its values.
#include "platform/store/cached_profile_store.h"
#include "platform/store/file_moves.h"
#include "platform/store/profile_database.h"
#include "platform/store/profile_lock.h"
#include "platform/store/profile_store.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace store {

using namespace detail;
namespace fs = std::filesystem;

namespace {

constexpr const char* kNotSaved = " This session's progress will not be saved.";

OpenResult memoryStore(ValueMap values, std::string notice) {
    return {std::make_unique<CachedProfileStore>(std::move(values), nullptr), std::move(notice)};
}

std::string quoted(const fs::path& path) { return "\"" + path.string() + "\""; }

std::string joined(const std::string& first, const std::string& second) {
    return first.empty() ? second : first + " " + second;
}

std::string timestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

bool occupied(const fs::path& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

bool nameIsFree(const fs::path& candidate) {
    if (occupied(candidate)) return false;
    for (const char* suffix : kSidecarSuffixes)
        if (occupied(withSuffix(candidate, suffix))) return false;
    return true;
}

struct SetAside {
    fs::path target;              // the new name of the main file
    std::vector<fs::path> moved;  // every file that now carries that name
    std::string error;            // why a move failed; then some files may still be in place
};

// Moves `path` and the SQLite files beside it to "<path>.<label>-<time>", numbered if taken.
SetAside setAside(const fs::path& path, const std::string& label) {
    SetAside result;
    const std::string base = path.string() + "." + label + "-" + timestamp();
    for (int n = 1; result.target.empty(); ++n) {
        fs::path candidate = n == 1 ? fs::path(base) : fs::path(base + "-" + std::to_string(n));
        if (nameIsFree(candidate)) result.target = std::move(candidate);
    }
    auto move = [&](const fs::path& from, const fs::path& to) {
        if (!result.error.empty() || !occupied(from)) return;
        std::error_code error;
        moveNoReplace(from, to, error);
        if (error) result.error = "cannot move " + quoted(from) + " to " + quoted(to) + ": " + error.message();
        else result.moved.push_back(to);
    };
    move(path, result.target);
    for (const char* suffix : kSidecarSuffixes) move(withSuffix(path, suffix), withSuffix(result.target, suffix));
    return result;
}

bool hasLeftoverSidecars(const fs::path& path) {
    for (const char* suffix : kSidecarSuffixes)
        if (occupied(withSuffix(path, suffix))) return true;
    return false;
}

std::string listOf(const std::vector<fs::path>& paths) {
    std::string text;
    for (const fs::path& p : paths) text += (text.empty() ? "" : ", ") + quoted(p);
    return text;
}

// Names the damaged values, which read as their defaults; "" when there are none.
std::string damageNotice(const fs::path& path, const std::vector<std::string>& damaged, bool setAside) {
    if (damaged.empty()) return "";
    constexpr size_t kListed = 10;
    std::string list;
    for (size_t i = 0; i < damaged.size() && i < kListed; ++i) list += (i ? "; " : "") + damaged[i];
    if (damaged.size() > kListed) list += "; and " + std::to_string(damaged.size() - kListed) + " more";
    return "The profile file " + quoted(path) + " holds " + std::to_string(damaged.size()) +
           (damaged.size() == 1 ? " damaged value" : " damaged values") + ", read as the default" +
           (setAside ? " and kept aside in its table damaged_entries" : "") + ": " + list + ".";
}

OpenResult writableStore(const fs::path& path, ProfileDatabase::Opened opened, ProfileLock lock, std::string notice) {
    notice = joined(notice, damageNotice(path, opened.damaged, true));
    auto writer = std::make_unique<ProfileWriter>(path, std::move(opened.db), std::move(lock));
    return {std::make_unique<CachedProfileStore>(std::move(opened.values), std::move(writer)), std::move(notice)};
}

// For a file this store must not write: its values, in a store that saves nothing.
OpenResult readOnlyStore(const fs::path& path, const std::string& why, std::string notice) {
    ProfileDatabase::Opened opened = ProfileDatabase::openReadOnly(path);
    const std::string what = "The profile file " + quoted(path) + " " + why;
    if (opened.verdict != FileVerdict::Usable)
        return memoryStore({}, joined(notice, what + ", and it " + opened.reason + "." + kNotSaved));
    notice = joined(notice, what + "; its values are loaded" + (opened.caveat.empty() ? "" : ", but " + opened.caveat) +
                                "." + kNotSaved);
    return memoryStore(std::move(opened.values), joined(notice, damageNotice(path, opened.damaged, false)));
}

// Opens a file that passed or needs no checks any more; `notice` is what has happened so far.
OpenResult openChecked(const fs::path& path, ProfileLock lock, std::string notice) {
    ProfileDatabase::Opened opened = ProfileDatabase::open(path);
    if (opened.verdict != FileVerdict::Usable)
        return memoryStore({}, joined(notice, "The new profile file " + quoted(path) + " " + opened.reason + "." + kNotSaved));
    return writableStore(path, std::move(opened), std::move(lock), std::move(notice));
}

OpenResult createAndOpen(const fs::path& path, ProfileLock lock, std::string notice) {
    if (std::string error; !ProfileDatabase::create(path, error))
        return memoryStore({}, joined(notice, "Cannot create the profile file " + quoted(path) + ": " + error + "." + kNotSaved));
    return openChecked(path, std::move(lock), std::move(notice));
}

} // namespace

OpenResult openProfileStore(const fs::path& path) {
    std::error_code error;
    if (const fs::path folder = path.parent_path(); !folder.empty()) {
        fs::create_directories(folder, error);
        std::error_code linkError;
        if (error && fs::is_symlink(fs::symlink_status(folder, linkError)))
            return memoryStore({}, "The profile folder " + quoted(folder) + " is a symbolic link to " +
                                       quoted(fs::read_symlink(folder, linkError)) + ", which leads nowhere." + kNotSaved);
        if (error)
            return memoryStore({}, "Cannot create the profile folder " + quoted(folder) + ": " + error.message() + "." +
                                       kNotSaved);
    }

    // A link leading nowhere would make the fresh file fail with "File exists".
    if (fs::is_symlink(fs::symlink_status(path, error))) {
        const fs::path target = fs::read_symlink(path, error);
        static_cast<void>(fs::status(path, error));
        if (error.value() == ELOOP)
            return memoryStore({}, "The profile path " + quoted(path) + " is a symbolic link that leads round in a loop." + kNotSaved);
        if (error == std::errc::no_such_file_or_directory)
            return memoryStore({}, "The profile path " + quoted(path) + " is a symbolic link to " + quoted(target) +
                                       ", which does not exist (remove the link, or point it at a profile file)." + kNotSaved);
    }
    const fs::file_status status = fs::status(path, error);
    if (fs::is_directory(status))
        return memoryStore({}, "The profile path " + quoted(path) + " is a folder, not a file." + kNotSaved);
    if (fs::exists(status) && !fs::is_regular_file(status))
        return memoryStore({}, "The profile path " + quoted(path) + " is not a regular file." + kNotSaved);

    // Without the lock nothing may be created, moved or written; where no lock can be made
    // at all, nothing can be written either and the open finds out why.
    ProfileLock::Outcome outcome{};
    std::string lockReason;
    ProfileLock lock = ProfileLock::tryLock(path, outcome, lockReason);
    if (outcome == ProfileLock::Outcome::HeldByOther) {
        if (!fs::exists(status)) return memoryStore({}, "The profile file " + quoted(path) + " " + lockReason + "." + kNotSaved);
        return readOnlyStore(path, lockReason, "");
    }

    if (!fs::exists(status)) {
        if (!hasLeftoverSidecars(path)) return createAndOpen(path, std::move(lock), "");
        // Journal files without their store: SQLite would apply them to the new one.
        SetAside aside = setAside(path, "leftover");
        if (!aside.error.empty())
            return memoryStore({}, "Files left beside the missing profile " + quoted(path) + " are in the way: " +
                                       aside.error + "." + kNotSaved);
        return createAndOpen(path, std::move(lock),
                             "Files left beside the missing profile file were moved to " + listOf(aside.moved) +
                                 " so that a fresh profile can start.");
    }

    ProfileDatabase::Opened opened = ProfileDatabase::open(path);
    switch (opened.verdict) {
    case FileVerdict::Usable: return writableStore(path, std::move(opened), std::move(lock), "");
    case FileVerdict::Unavailable: return readOnlyStore(path, opened.reason, "");
    case FileVerdict::NotAStore: break;
    }

    // Damaged pages may still leave most rows readable, each one vouched for by its checksum;
    // a file of other tables was read whole, and is never written.
    const bool foreign = opened.foreignLayout;
    ValueMap salvaged = foreign ? std::move(opened.values) : opened.damagedStructure ? ProfileDatabase::salvage(path) : ValueMap{};
    SetAside aside = setAside(path, foreign ? "altered" : "broken");
    const std::string what = "The profile file " + quoted(path) + " " + opened.reason;
    if (!aside.error.empty())
        return memoryStore(std::move(salvaged), what + ", and setting it aside failed: " + aside.error + "." + kNotSaved);
    const std::string carried =
        salvaged.empty() ? " so that a fresh profile can start."
        : foreign        ? "; a fresh profile of the game's own tables starts with its " + std::to_string(salvaged.size()) +
                        " values."
                         : "; a fresh profile starts with the " + std::to_string(salvaged.size()) +
                               " values that could still be read and passed their checks.";
    OpenResult result = createAndOpen(path, std::move(lock),
                                      joined(what + "; it was moved to " + quoted(aside.target) +
                                                 (aside.moved.size() > 1 ? " (with its journal files)" : "") + carried,
                                             damageNotice(path, opened.damaged, false)));
    for (const auto& [key, slot] : salvaged) {
        const StoredValue& v = slot.value;
        switch (v.kind) {
        case ValueKind::Int: result.store->setInt(key, v.intValue); break;
        case ValueKind::Float: result.store->setFloat(key, v.floatValue); break;
        case ValueKind::String: result.store->setString(key, v.stringValue); break;
        }
    }
    result.store->flushAndWait();
    return result;
}

std::unique_ptr<ProfileStore> makeMemoryStore() { return std::make_unique<CachedProfileStore>(ValueMap{}, nullptr); }

fs::path defaultProfilePath() {
    // XDG: an unset, empty or relative XDG_DATA_HOME means the default location.
    if (const char* dataHome = std::getenv("XDG_DATA_HOME"); dataHome && dataHome[0] == '/')
        return fs::path(dataHome) / "carcity" / "profile.db";
    fs::path home;
    if (const char* env = std::getenv("HOME"); env && env[0] != '\0') home = env;
    else if (const passwd* user = getpwuid(getuid()); user && user->pw_dir) home = user->pw_dir;
    return home / ".local" / "share" / "carcity" / "profile.db";
}

} // namespace store
