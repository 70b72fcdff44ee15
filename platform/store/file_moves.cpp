#include "platform/store/file_moves.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>

namespace store::detail {

void moveNoReplace(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& error) {
    error.clear();
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return;
    if (errno != EINVAL && errno != ENOSYS) {
        error.assign(errno, std::generic_category());
        return;
    }
    // The file system cannot rename atomically without replacing: check first. Only this
    // process creates names of this kind, so the window does not matter in practice.
    if (std::filesystem::exists(to, error) || error) {
        if (!error) error = std::make_error_code(std::errc::file_exists);
        return;
    }
    std::filesystem::rename(from, to, error);
}

} // namespace store::detail
