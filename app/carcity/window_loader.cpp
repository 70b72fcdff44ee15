/*
 * Finds the window module beside the running executable, loads it and passes the options and
 * script unchanged to its C entry point, whose result becomes the exit status.
 */
#include "app/carcity/window_loader.h"

#include <dlfcn.h>

#include <filesystem>
#include <iostream>
#include <system_error>

namespace app {

namespace {

constexpr int kCannotStart = 2;

// For /opt/game/carcity the module is sought in /opt/game. If the link cannot be read, the "."
// prefix still leaves a slash in the path, so dlopen does not search the library directories.
std::filesystem::path moduleBesideExecutable() {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return (ec ? std::filesystem::path(".") : self.parent_path()) / CARCITY_WINDOW_MODULE;
}

} // namespace

int playInLoadedWindow(const LaunchOptions& options, std::istream* script) {
    const std::filesystem::path path = moduleBesideExecutable();
    // Kept for the rest of the process: the window's libraries may leave threads and handlers.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        std::cerr << "carcity: cannot load the window module " << path.string() << ": " << dlerror() << std::endl;
        return kCannotStart;
    }
    // The cast takes its signature from the header's declaration, but the quoted name must be kept
    // in step by hand.
    auto* entry = reinterpret_cast<decltype(&carcity_play_in_window)>(dlsym(module, "carcity_play_in_window"));
    if (!entry) {
        std::cerr << "carcity: the window module " << path.string() << " has no entry point: " << dlerror() << std::endl;
        return kCannotStart;
    }
    return entry(&options, script);
}

} // namespace app
