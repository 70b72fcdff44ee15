#pragma once
// A script error: the driver prints it as {"error": ..., "line": N} and ends the run.
#include <stdexcept>

namespace driver {

class DriverError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace driver
