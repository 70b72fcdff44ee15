/*
 * Lends one optional recorder to each world given to attach(); worlds point into this object, so
 * it must outlive them.
 */
#include "app/carcity/run_telemetry.h"

#include "platform/vehicle/vehicle_settings.h"

namespace app {

RunTelemetry::RunTelemetry(const std::optional<std::string>& path) {
    if (path) recorder_.emplace(*path);
}

engine::World& RunTelemetry::attach(engine::World& world) {
    if (recorder_) vehicle::settingsOf(world).telemetry = &*recorder_;
    return world;
}

} // namespace app
