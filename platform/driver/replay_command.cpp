// `replay FILE [SECONDS]`: a bug turned into a file while the run goes on.
#include "platform/driver/driver_error.h"
#include "platform/driver/interpreter.h"
#include "platform/driver/word_values.h"
#include "platform/engine/reflect.h"

namespace driver {

// Without SECONDS the optional stays empty, which leaves the length to saveReplay. The answer goes
// out only after saveReplay has returned, so a failed save gives an error and no answer.
void Interpreter::replay(const Args& a) {
    if (!options_.saveReplay) throw DriverError("replay is not available in this run");
    if (a[0].text.empty()) throw DriverError("replay needs a file path");
    std::optional<double> seconds;
    if (a.size() > 1) {
        seconds = wordToJson(a[1], WordKind::Float, "the seconds to keep").get<double>();
        // Zero is refused along with negatives: "0" and "-2" both fail here.
        if (!(*seconds > 0)) throw DriverError("the seconds to keep must be above 0, got " + a[1].text);
    }
    try {
        options_.saveReplay(a[0].text, seconds);
    } catch (const std::runtime_error& e) {
        throw DriverError(e.what());
    }
    answer({{"replay", a[0].text}});
}

} // namespace driver
