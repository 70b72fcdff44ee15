#pragma once
// carcity in its window: the player plays, or a driver script runs and every frame it advances
// is drawn.
#include "app/carcity/launch_options.h"

#include <iosfwd>

namespace app {

// `script` null: the player plays until the window closes. Returns the exit status.
int playInWindow(const LaunchOptions& options, std::istream* script);

} // namespace app
