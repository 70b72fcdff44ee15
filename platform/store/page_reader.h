#pragma once
// Reads the rows of the profile table straight from the pages of a damaged file (and of its
// WAL), without SQLite, so that every sound page gives its rows wherever the damage sits:
// SQLite's own cursors stop at the first page they cannot read. Nothing here is trusted;
// the caller vouches for each row by its checksum.
#include "platform/store/row_checksum.h"

#include <array>
#include <filesystem>
#include <functional>

namespace store::detail {

// key, kind, value, checksum; a row of an older build has no checksum (SQLITE_NULL).
using RawRow = std::array<DiskValue, 4>;

// Calls `visit` for every cell of every index page in use (not on the free list) that holds a
// record of three or four columns. The views in a row last for the call only.
void forEachRawRow(const std::filesystem::path& path, const std::function<void(const RawRow&)>& visit);

} // namespace store::detail
