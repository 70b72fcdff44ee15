#pragma once
// Where an installed carcity keeps its files, found from the executable's own location so that
// an installed game runs from any folder: PREFIX/bin/carcity reads PREFIX/share/carcity and
// loads its window module from PREFIX/lib/carcity. A build folder has neither and uses the
// source tree, as before.
#include <filesystem>
#include <optional>

namespace runtime {

// The folder holding the running executable ("." when /proc cannot say).
std::filesystem::path executableDir();

// PREFIX/share/carcity beside an installed executable, when it is there.
std::optional<std::filesystem::path> installedDataDir();

// PREFIX/lib/carcity beside an installed executable, when it is there.
std::optional<std::filesystem::path> installedLibraryDir();

} // namespace runtime
