// Bytes as a profile file, opened through the store's public API as the game opens it: a file
// that is not a store is set aside, one that is gives its values, and either way the store
// then reads, writes and flushes without crashing.
#include "platform/store/profile_store.h"
#include "tests/fuzz/scratch_folder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

const std::filesystem::path& folder() {
    static const fuzzsupport::ScratchFolder dir("profile");
    return dir.path();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder(), ignored)) std::filesystem::remove_all(entry.path(), ignored);
    const auto path = folder() / "profile.db";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    store::OpenResult opened = store::openProfileStore(path);
    if (!opened.store) std::abort();
    store::ProfileStore& s = *opened.store;
    (void)s.getInt("Money");
    (void)s.getFloat("Volume");
    (void)s.getString("Player Name");
    s.setInt("Money", 1234);
    s.setString("Player Name", "Ali Veli");
    s.flush();
    if (s.getInt("Money") != 1234) std::abort();
    return 0;
}
