// Opening a profile: every way a file can be unusable ends in a working store and, where the
// player should know, a notice. A file that is not a valid store is moved aside, never overwritten.
#include "platform/store/cached_profile_store.h"
#include "platform/store/file_moves.h"
#include "platform/store/profile_database.h"
#include "platform/store/profile_store.h"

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

// Opens a file that passed or needs no checks any more; `notice` is what has happened so far.
OpenResult openChecked(const fs::path& path, std::string notice) {
    ProfileDatabase::Opened opened = ProfileDatabase::open(path);
    if (opened.verdict != FileVerdict::Usable)
        return memoryStore({}, joined(notice, "The new profile file " + quoted(path) + " " + opened.reason + "." + kNotSaved));
    return {std::make_unique<CachedProfileStore>(std::move(opened.values), std::move(opened.db)), std::move(notice)};
}

OpenResult createAndOpen(const fs::path& path, std::string notice) {
    if (std::string error; !ProfileDatabase::create(path, error))
        return memoryStore({}, joined(notice, "Cannot create the profile file " + quoted(path) + ": " + error + "." + kNotSaved));
    return openChecked(path, std::move(notice));
}

} // namespace

OpenResult openProfileStore(const fs::path& path) {
    std::error_code error;
    if (const fs::path folder = path.parent_path(); !folder.empty()) {
        fs::create_directories(folder, error);
        if (error)
            return memoryStore({}, "Cannot create the profile folder " + quoted(folder) + ": " + error.message() + "." +
                                       kNotSaved);
    }

    const fs::file_status status = fs::status(path, error);
    if (!fs::exists(status)) {
        if (!hasLeftoverSidecars(path)) return createAndOpen(path, "");
        // Journal files without their store: SQLite would apply them to the new one.
        SetAside aside = setAside(path, "leftover");
        if (!aside.error.empty())
            return memoryStore({}, "Files left beside the missing profile " + quoted(path) + " are in the way: " +
                                       aside.error + "." + kNotSaved);
        return createAndOpen(path, "Files left beside the missing profile file were moved to " + listOf(aside.moved) +
                                       " so that a fresh profile can start.");
    }
    if (fs::is_directory(status))
        return memoryStore({}, "The profile path " + quoted(path) + " is a folder, not a file." + kNotSaved);
    if (!fs::is_regular_file(status))
        return memoryStore({}, "The profile path " + quoted(path) + " is not a regular file." + kNotSaved);

    ProfileDatabase::Opened opened = ProfileDatabase::open(path);
    switch (opened.verdict) {
    case FileVerdict::Usable:
        if (!opened.db)
            return memoryStore(std::move(opened.values), "The profile file " + quoted(path) + " " + opened.reason + "." +
                                                             kNotSaved);
        return {std::make_unique<CachedProfileStore>(std::move(opened.values), std::move(opened.db)), ""};
    case FileVerdict::Unavailable:
        return memoryStore({}, "The profile file " + quoted(path) + " " + opened.reason + "." + kNotSaved);
    case FileVerdict::NotAStore:
        break;
    }

    SetAside aside = setAside(path, "broken");
    const std::string what = "The profile file " + quoted(path) + " " + opened.reason;
    if (!aside.error.empty())
        return memoryStore({}, what + ", and setting it aside failed: " + aside.error + "." + kNotSaved);
    return createAndOpen(path, what + "; it was moved to " + quoted(aside.target) +
                                   (aside.moved.size() > 1 ? " (with its journal files)" : "") +
                                   " so that a fresh profile can start.");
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
