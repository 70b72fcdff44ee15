#pragma once
// Telemetry: one CSV row per physics step of the player's car, for plotting how a car
// accelerates, brakes and slides. The car controller writes a row at the end of each of its
// steps while it is the player's car and the settings hold a recorder.
#include <cstdio>
#include <memory>
#include <string>

namespace vehicle {

class CarController;

class TelemetryRecorder {
public:
    // Opens (and truncates) the file and writes the header; throws std::runtime_error naming
    // the file when it cannot be written.
    explicit TelemetryRecorder(const std::string& path);
    void record(const CarController& car, double time);
    static const char* header();

private:
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, Closer> file_;
};

// Lowest point of the car's colliders above the ground under its centre (a ray down), in m;
// negative when the body is in the ground, NaN with no ground below.
float bodyClearance(const CarController& car);

} // namespace vehicle
