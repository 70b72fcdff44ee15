#pragma once
// The --telemetry recorder of one run: opened once, handed to every world the run launches
// (a restart included), so one file holds the whole run.
#include "platform/engine/engine.h"
#include "platform/vehicle/telemetry.h"

#include <optional>
#include <string>

namespace app {

class RunTelemetry {
public:
    // Without a path it records nothing; throws std::runtime_error when the file cannot be written.
    explicit RunTelemetry(const std::optional<std::string>& path);
    engine::World& attach(engine::World& world);

private:
    std::optional<vehicle::TelemetryRecorder> recorder_;
};

} // namespace app
