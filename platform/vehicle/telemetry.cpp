/*
 * Writes a car's state as CSV rows and measures how high its body sits above the ground. The
 * constructor opens the file and writes the header, then each record() call adds one row, taking
 * its last column from bodyClearance(). Both functions walk the wheels through the same slot table
 * and use only those that touch the ground.
 */
#include "platform/vehicle/telemetry.h"

#include "platform/physics/collider.h"
#include "platform/vehicle/car_controller.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace vehicle {

namespace {
// The order must match the fl, fr, rl, rr column pairs of the header.
constexpr WheelSlot kSlots[] = {WheelSlot::FrontLeft, WheelSlot::FrontRight, WheelSlot::RearLeft, WheelSlot::RearRight};
} // namespace

const char* TelemetryRecorder::header() {
    return "time,speed_kmh,rpm,gear,throttle,brake,handbrake,steer,"
           "fl_slip_long,fl_slip_lat,fr_slip_long,fr_slip_lat,rl_slip_long,rl_slip_lat,rr_slip_long,rr_slip_lat,"
           "x,y,z,clearance";
}

TelemetryRecorder::TelemetryRecorder(const std::string& path) : file_(std::fopen(path.c_str(), "w")) {
    if (!file_) throw std::runtime_error("cannot write the telemetry file \"" + path + "\": " + std::strerror(errno));
    std::fprintf(file_.get(), "%s\n", header());
}

// The fields follow header() one for one, so a column added there needs its value at the same
// place here.
void TelemetryRecorder::record(const CarController& car, double time) {
    std::FILE* f = file_.get();
    // currentGear counts from 0, so first gear is written as 1 and reverse as -1.
    const int gear = car.reversing ? -1 : car.currentGear + 1;
    std::fprintf(f, "%.3f,%.3f,%.1f,%d,%.3f,%.3f,%.3f,%.3f", time, car.speed, car.engineRPM, gear, car.throttleInput,
                 car.brakeInput, car.handbrakeInput, car.steerInput);
    for (WheelSlot s : kSlots) {
        engine::WheelHit hit;
        const engine::WheelCollider* w = car.wheel(s);
        // A missing or airborne wheel leaves two empty fields, which keeps the later columns in
        // place.
        if (w && w->getGroundHit(hit)) std::fprintf(f, ",%.4f,%.4f", hit.forwardSlip, hit.sidewaysSlip);
        else std::fprintf(f, ",,");
    }
    const engine::Vec3 p = car.object().position();
    const float clearance = bodyClearance(car);
    std::fprintf(f, ",%.3f,%.3f,%.3f,", p.x, p.y, p.z);
    // An unknown clearance leaves the last field empty instead of writing "nan".
    if (std::isfinite(clearance)) std::fprintf(f, "%.4f", clearance);
    std::fputc('\n', f);
}

// The ground is taken as the plane through the grounded wheels' contacts, so the reading needs
// no ray cast of its own and means the same on a slope.
float bodyClearance(const CarController& car) {
    engine::Vec3 point{0}, normal{0};
    int grounded = 0;
    for (WheelSlot s : kSlots) {
        engine::WheelHit hit;
        if (const engine::WheelCollider* w = car.wheel(s); w && w->getGroundHit(hit)) {
            point += hit.point;
            normal += hit.normal;
            ++grounded;
        }
    }
    // With no wheel down, or with normals that cancel out, there is no plane to measure from.
    if (grounded == 0 || glm::length(normal) < 1e-6f) return std::numeric_limits<float>::quiet_NaN();
    point /= float(grounded);
    normal = glm::normalize(normal);
    float lowest = std::numeric_limits<float>::infinity();
    for (const auto* box : car.object().getComponents<engine::BoxCollider>())
        for (int i = 0; i < 8; ++i) {
            // The three low bits of i pick the sign on each axis: i = 5 gives (+1, -1, +1), so a
            // box of size (2, 1, 4) centred on the origin yields the corner (1, -0.5, 2).
            const engine::Vec3 corner = box->center + box->size * 0.5f * engine::Vec3(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1);
            // The dot product with the unit normal is the signed distance from the plane, negative
            // below it.
            lowest = std::min(lowest, glm::dot(car.object().transformPoint(corner) - point, normal));
        }
    // Still infinite when the car object has no box collider.
    return std::isfinite(lowest) ? lowest : std::numeric_limits<float>::quiet_NaN();
}

} // namespace vehicle
