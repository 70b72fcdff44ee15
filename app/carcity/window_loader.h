#pragma once
// The window's code and the libraries it needs (SDL2, OpenGL, the sound decoders) live in a
// module beside the executable, loaded only when a window opens: a headless run never pays for
// loading them.
#include "app/carcity/launch_options.h"

#include <iosfwd>

namespace app {

// As playInWindow; a module that cannot be loaded is reported on standard error (status 2).
int playInLoadedWindow(const LaunchOptions& options, std::istream* script);

} // namespace app

// The module's entry point, looked up by this name.
extern "C" int carcity_play_in_window(const app::LaunchOptions* options, std::istream* script);
