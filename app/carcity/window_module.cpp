// The entry point of the window module (see window_loader.h).
#include "app/carcity/window_loader.h"
#include "app/carcity/window_play.h"

extern "C" int carcity_play_in_window(const app::LaunchOptions* options, std::istream* script) {
    return app::playInWindow(*options, script);
}
