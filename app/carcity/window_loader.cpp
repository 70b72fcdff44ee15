#include "app/carcity/window_loader.h"

#include "app/runtime/install_layout.h"

#include <dlfcn.h>

#include <filesystem>
#include <iostream>
#include <system_error>

namespace app {

namespace {

constexpr int kCannotStart = 2;

// Beside the executable in a build folder; PREFIX/lib/carcity when installed.
std::filesystem::path windowModulePath() {
    const std::filesystem::path beside = runtime::executableDir() / CARCITY_WINDOW_MODULE;
    std::error_code ec;
    if (std::filesystem::exists(beside, ec)) return beside;
    if (const auto lib = runtime::installedLibraryDir()) return *lib / CARCITY_WINDOW_MODULE;
    return beside;
}

} // namespace

int playInLoadedWindow(const LaunchOptions& options, std::istream* script) {
    const std::filesystem::path path = windowModulePath();
    // Kept for the rest of the process: the window's libraries may leave threads and handlers.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        std::cerr << "carcity: cannot load the window module " << path.string() << ": " << dlerror() << std::endl;
        return kCannotStart;
    }
    auto* entry = reinterpret_cast<decltype(&carcity_play_in_window)>(dlsym(module, "carcity_play_in_window"));
    if (!entry) {
        std::cerr << "carcity: the window module " << path.string() << " has no entry point: " << dlerror() << std::endl;
        return kCannotStart;
    }
    return entry(&options, script);
}

} // namespace app
