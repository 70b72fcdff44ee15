// One script line through the driver's parser: splitting into words, every word read as every
// kind of value, and the first read as an address. Errors are expected; crashes are not.
#include "platform/driver/address.h"
#include "platform/driver/driver_error.h"
#include "platform/driver/script_line.h"
#include "platform/driver/word_values.h"
#include "platform/engine/reflect.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string line(reinterpret_cast<const char*>(data), size);
    std::vector<driver::Word> words;
    try {
        words = driver::splitLine(line);
    } catch (const driver::DriverError&) {
        return 0;
    }
    for (const driver::Word& w : words) {
        for (auto kind : {driver::WordKind::Bool, driver::WordKind::Int, driver::WordKind::Float, driver::WordKind::String,
                          driver::WordKind::Reference, driver::WordKind::Json}) {
            try {
                (void)driver::wordToJson(w, kind, "the word");
            } catch (const std::exception&) {
            }
        }
        try {
            (void)driver::parseAddress(w.text);
        } catch (const std::exception&) {
        }
    }
    return 0;
}
