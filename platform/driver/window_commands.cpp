// The game window's part of the driver: drawing each frame a script advances, and photographing
// what the window shows. Headless runs have no window: frames go undrawn and `screenshot` fails.
#include "platform/driver/driver_error.h"
#include "platform/driver/interpreter.h"

namespace driver {

bool Interpreter::showFrame() { return !options_.frameShown || options_.frameShown(world()); }

void Interpreter::screenshot(const Args& a) {
    if (!options_.screenshot)
        throw DriverError("screenshot needs the game window, and this run is headless (start carcity without --headless)");
    if (a[0].text.empty()) throw DriverError("screenshot needs a file path");
    options_.screenshot(world(), a[0].text);
}

} // namespace driver
