/*
 * Finds the data and library folders relative to the running executable, asking the file system
 * afresh on each call and giving nullopt for a candidate that is not a directory.
 */
#include "app/runtime/install_layout.h"

#include <system_error>

namespace runtime {

namespace {

std::optional<std::filesystem::path> folderIfThere(const std::filesystem::path& dir) {
    std::error_code ec;
    // Folds the ".." by text alone: /opt/bin/../share/carcity becomes /opt/share/carcity.
    if (std::filesystem::is_directory(dir, ec)) return dir.lexically_normal();
    return std::nullopt;
}

} // namespace

std::filesystem::path executableDir() {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path(".") : self.parent_path();
}

std::optional<std::filesystem::path> installedDataDir() { return folderIfThere(executableDir() / ".." / "share" / "carcity"); }

std::optional<std::filesystem::path> installedLibraryDir() { return folderIfThere(executableDir() / ".." / "lib" / "carcity"); }

} // namespace runtime
