#pragma once
// A fuzz target's scratch folder for the whole run, removed when the process ends normally
// (a replay of the corpus, or the fuzzer's time running out). run_fuzzer.sh also points TMPDIR
// at a folder of its own, so a run that ends otherwise leaves nothing either.
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzzsupport {

class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& label) {
        std::string pattern = (std::filesystem::temp_directory_path() / ("carcity-fuzz-" + label + "-XXXXXX")).string();
        if (!mkdtemp(pattern.data())) std::abort();
        path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

} // namespace fuzzsupport
