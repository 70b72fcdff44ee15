#pragma once
// Renames that never replace an existing file: setting a broken profile aside or moving a
// freshly built one into place must not destroy whatever is already there.
#include <filesystem>
#include <system_error>

namespace store::detail {

// Fails with std::errc::file_exists when `to` exists.
void moveNoReplace(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& error);

// SQLite keeps a store's recent writes and locks in files beside it; they belong with it.
inline constexpr const char* kSidecarSuffixes[] = {"-wal", "-shm", "-journal"};

inline std::filesystem::path withSuffix(std::filesystem::path path, const char* suffix) {
    path += suffix;
    return path;
}

} // namespace store::detail
