#pragma once
// A fresh folder per test, removed afterwards, so tests can run in parallel.
#include "tests/support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace store::testing {

// Store tests name their folders "carcity-store-...".
class TempDir : public testsupport::TempDir {
public:
    TempDir() : testsupport::TempDir("store") {}
};

inline std::string readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

} // namespace store::testing
