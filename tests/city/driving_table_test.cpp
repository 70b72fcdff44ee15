// The cars as a player drives them, every car of the garage on a long flat straight, in game
// time: launch, top speed, braking, the body's clearance at top speed on the slider's lowest and
// highest suspension, hard cornering at 140 km/h, a lane change in every handling preset, a
// wall hit at 400 km/h, and the garage's bars against what the cars do.
#include "driving_track.h"
#include "game/cars/car_table.h"
#include "game/city/car_drifting_game.h"
#include "game/city/get_car_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <numeric>
#include <regex>
#include <sstream>
#include <vector>

using namespace drivetest;

namespace {

constexpr int kCars = 16;
constexpr int kPresets = 5;
constexpr float kLowTravel = 0.05f, kHighTravel = 0.3f; // the garage slider's range

struct Launch {
    double zeroTo100 = -1;
    float topSpeed = 0;
    float lowestClearance = 1e9f; // above 150 km/h
};

// Full throttle from rest until the speed stops growing (or the road runs out).
Launch launch(Track& t) {
    Launch out;
    const double start = t.time();
    float lastSpeed = 0;
    double lastCheck = start;
    t.car->drive(1, 0, false, false);
    while (t.time() - start < 120 && t.position().z < kEndWall - 400) {
        t.step();
        if (out.zeroTo100 < 0 && t.speed() >= 100) out.zeroTo100 = t.time() - start;
        out.topSpeed = std::max(out.topSpeed, t.speed());
        if (t.speed() > 150) out.lowestClearance = std::min(out.lowestClearance, t.clearance());
        if (t.time() - lastCheck >= 4) {
            if (t.speed() - lastSpeed < 1.0f && t.speed() > 50) break;
            lastSpeed = t.speed();
            lastCheck = t.time();
        }
    }
    return out;
}

// Up to 100 km/h, then full brake: metres to a standstill.
float brakingDistance(Track& t) {
    t.car->drive(1, 0, false, false);
    while (t.speed() < 100 && t.time() < 60) t.step();
    const float from = t.position().z;
    t.car->drive(-1, 0, false, false);
    for (int i = 0; i < 1000 && t.speed() > 0.5f; ++i) t.step();
    return t.position().z - from;
}

// Holding `kmh`, steer `amount` one way for 1 s and back for 1 s, then straight for 3 s: how far
// the heading ends up from where it started.
float laneChange(Track& t, float kmh, float amount) {
    auto hold = [&](float steer, double seconds) {
        for (int i = 0, n = int(seconds / kStep); i < n; ++i) {
            t.car->drive(std::clamp((kmh - t.speed()) * 0.05f, -1.0f, 1.0f), steer, false, false);
            t.step();
        }
    };
    hold(0, 15);
    const float before = t.heading();
    hold(amount, 1);
    hold(-amount, 1);
    hold(0, 3);
    return std::abs(headingDelta(before, t.heading()));
}

// Launched at `kmh` and held there: settle for a while, then watch the body for 2 s.
struct Ride {
    int allWheelsOff = 0; // steps with no wheel on the road
    float riseAndFall = 0, lowestClearance = 1e9f;
};
Ride ride(Track& t, float kmh) {
    t.car->body()->setVelocity({0, 0, kmh / 3.6f});
    auto hold = [&] { t.car->drive(std::clamp((kmh - t.speed()) * 0.1f + 0.3f, -1.0f, 1.0f), 0, false, false); };
    for (int i = 0; i < 100; ++i) { hold(); t.step(); }
    Ride out;
    float low = 1e9f, high = -1e9f;
    for (int i = 0; i < 100; ++i) {
        hold();
        t.step();
        bool any = false;
        for (int w = 0; w < 4; ++w) any = any || t.car->wheel(vehicle::WheelSlot(w))->isGrounded();
        out.allWheelsOff += any ? 0 : 1;
        low = std::min(low, t.position().y);
        high = std::max(high, t.position().y);
        out.lowestClearance = std::min(out.lowestClearance, t.clearance());
    }
    out.riseAndFall = high - low;
    return out;
}

// The standard drift: 80 km/h on the straight, a handbrake turn on full lock for 0.5 s, then
// full throttle on full lock for 4 s, then let go. The points of every drift it scores.
float standardDrift(Track& t) {
    game::CarDriftingGame* drift = t.car->object().getComponent<game::GetCarController>()->cardrift.get();
    t.car->body()->setVelocity({0, 0, 80 / 3.6f});
    for (int i = 0; i < 100; ++i) {
        t.car->drive(std::clamp((80 - t.speed()) * 0.1f + 0.3f, -1.0f, 1.0f), 0, false, false);
        t.step();
    }
    const float before = drift->totalDriftPoint + drift->currentDriftPoint;
    t.car->drive(0, 1, true, false);
    t.run(0.5);
    t.car->drive(1, 1, false, false);
    t.run(4);
    t.car->drive(0, 0, false, false);
    t.run(0.1);
    return drift->totalDriftPoint + drift->currentDriftPoint - before;
}

// Spearman's rank correlation, tied values sharing their mean rank.
double rankCorrelation(const std::vector<double>& a, const std::vector<double>& b) {
    auto ranks = [](const std::vector<double>& v) {
        std::vector<size_t> order(v.size());
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(), [&](size_t x, size_t y) { return v[x] < v[y]; });
        std::vector<double> r(v.size());
        for (size_t i = 0; i < order.size();) {
            size_t j = i;
            while (j + 1 < order.size() && v[order[j + 1]] == v[order[i]]) ++j;
            for (size_t k = i; k <= j; ++k) r[order[k]] = (double(i) + double(j)) / 2;
            i = j + 1;
        }
        return r;
    };
    const std::vector<double> ra = ranks(a), rb = ranks(b);
    const double mean = (double(a.size()) - 1) / 2;
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        ab += (ra[i] - mean) * (rb[i] - mean);
        aa += (ra[i] - mean) * (ra[i] - mean);
        bb += (rb[i] - mean) * (rb[i] - mean);
    }
    return ab / std::sqrt(aa * bb);
}

// CARCITY_RECORD_DRIFT_POINTS=1 writes what the standard drift scored into the car table.
void recordDriftPoints(const std::vector<double>& points) {
    const std::string file = std::string(CARCITY_ASSETS_DIR) + "/data/cars.json";
    std::stringstream text;
    text << std::ifstream(file, std::ios::binary).rdbuf();
    std::string column = "\"CarDriftPoints\": [";
    for (size_t i = 0; i < points.size(); ++i) column += (i ? ", " : "") + std::to_string(std::lround(points[i]));
    column += "]";
    const std::string updated = std::regex_replace(text.str(), std::regex(R"("CarDriftPoints": \[[^\]]*\])"), column);
    std::ofstream(file, std::ios::binary) << updated;
}

float powerToWeight(const Track& t) {
    const auto* setup = t.car->object().getComponent<vehicle::CarSetup>();
    return setup->power / setup->mass;
}

} // namespace

TEST(DrivingTable, EveryCarLaunchesByItsPowerBrakesAtOneGAndKeepsItsBodyOffTheRoad) {
    std::vector<std::pair<float, double>> launches; // power to weight, 0-100 time
    for (int car = 0; car < kCars; ++car) {
        SCOPED_TRACE("car " + std::to_string(car));
        Track low(car, kLowTravel);
        const Launch l = launch(low);
        const float top = low.car->maxSpeed;
        EXPECT_GT(l.zeroTo100, 2.5);
        EXPECT_LT(l.zeroTo100, 10.5);
        EXPECT_NEAR(l.topSpeed, top, top * 0.03f) << "the car's own top speed";
        EXPECT_GT(l.lowestClearance, 0.03f) << "lowest suspension";
        launches.push_back({powerToWeight(low), l.zeroTo100});

        Track brake(car);
        const float stop = brakingDistance(brake);
        EXPECT_LT(stop, 45.0f) << "100-0 km/h";
        Track high(car, kHighTravel);
        const float highClearance = launch(high).lowestClearance;
        EXPECT_GT(highClearance, 0.03f) << "highest suspension";
        std::printf("car %2d: 0-100 %.2f s, top %.0f km/h, 100-0 %.1f m, clearance at speed %.3f / %.3f m\n", car, l.zeroTo100,
                    l.topSpeed, stop, l.lowestClearance, highClearance);
    }
    // The strongest car for its weight is the quickest, the weakest the slowest, and the launch
    // times spread between them.
    std::sort(launches.begin(), launches.end());
    EXPECT_LT(launches.back().second, 4.5);
    EXPECT_GT(launches.front().second, 7.5);
    for (const auto& [ratio, time] : launches) {
        EXPECT_LE(time, launches.front().second + 1e-6) << "power to weight " << ratio;
        EXPECT_GE(time, launches.back().second - 1e-6) << "power to weight " << ratio;
    }
}

TEST(DrivingTable, EveryPresetSettlesALaneChange) {
    struct Manoeuvre {
        float kmh, steer;
    };
    for (int car = 0; car < kCars; ++car)
        for (int preset = 0; preset < kPresets; ++preset)
            for (const Manoeuvre m : {Manoeuvre{60, 0.25f}, Manoeuvre{100, 0.4f}}) {
                Track t(car, kLowTravel, preset);
                EXPECT_LT(laneChange(t, m.kmh, m.steer), 10.0f)
                    << "car " << car << " preset " << preset << " at " << m.kmh << " km/h, steer " << m.steer;
            }
}

TEST(DrivingTable, TheDriftPresetSlidesOnTheHandbrakeButNotByItself) {
    Track t(15, kLowTravel, 2);
    laneChange(t, 60, 0.25f);
    EXPECT_FALSE(t.car->driftingNow);
    t.car->drive(1, 1, true, false);
    t.run(0.4);
    t.car->drive(1, 1, false, false);
    t.run(0.6);
    EXPECT_TRUE(t.car->driftingNow) << "a handbrake turn on full power";
}

TEST(DrivingTable, NothingPassesThroughAWallUpTo400KmH) {
    for (float kmh : {150.0f, 250.0f, 345.0f, 400.0f}) {
        Track t(10);
        // Just short of the wall across the road, at speed, aimed at it.
        t.car->object().setPosition({0, 0.05f, kEndWall - 30});
        t.car->body()->setVelocity({0, 0, kmh / 3.6f});
        t.run(2);
        EXPECT_LT(t.position().z, kEndWall) << kmh << " km/h";
        EXPECT_GT(t.position().y, -0.5f) << kmh << " km/h: still on the road";
    }
}

TEST(DrivingTable, CorneringHardAt140KmHKeepsTheBodyOffTheRoad) {
    for (int car = 0; car < kCars; ++car) {
        Track t(car, kLowTravel);
        t.car->drive(1, 0, false, false);
        while (t.speed() < 140 && t.time() < 40) t.step();
        float lowest = 1e9f;
        for (int i = 0; i < 150; ++i) { // 3 s on full lock, holding the speed
            t.car->drive(std::clamp((140 - t.speed()) * 0.05f, -1.0f, 1.0f), 1, false, false);
            t.step();
            lowest = std::min(lowest, t.clearance());
        }
        EXPECT_GT(lowest, 0.03f) << "car " << car;
        EXPECT_GT(t.car->object().up().y, 0.9f) << "car " << car << " stays on its wheels";
    }
}

// The sliders' corners where a body used to hop or grow its bounce: front and rear apart at a
// steady 100 km/h on every car, and both long at top speed on the cars that flew.
TEST(DrivingTable, EverySliderCornerRidesFlatRoadWithTheWheelsDown) {
    struct Case {
        int car;
        float front, rear, kmh; // kmh 0: the car's top speed
    };
    std::vector<Case> cases;
    for (int car = 0; car < kCars; ++car) {
        cases.push_back({car, kHighTravel, kLowTravel, 100});
        cases.push_back({car, kLowTravel, kHighTravel, 100});
    }
    for (int car : {4, 7, 9, 10}) cases.push_back({car, kHighTravel, kHighTravel, 0});
    for (const Case& c : cases) {
        Track t(c.car, c.front, 0, c.rear);
        const float kmh = c.kmh > 0 ? c.kmh : t.car->maxSpeed;
        const Ride r = ride(t, kmh);
        const std::string where = "car " + std::to_string(c.car) + " front " + std::to_string(c.front) + " rear " +
                                  std::to_string(c.rear) + " at " + std::to_string(int(kmh)) + " km/h";
        EXPECT_EQ(r.allWheelsOff, 0) << where;
        EXPECT_LE(r.riseAndFall, 0.05f) << where;
        EXPECT_GE(r.lowestClearance, 0.04f) << where;
    }
}

TEST(DrivingTable, EveryCarStopsStraightFrom200KmH) {
    for (int car = 0; car < kCars; ++car) {
        Track t(car);
        t.car->body()->setVelocity({0, 0, 200 / 3.6f});
        t.car->drive(0, 0, false, false);
        t.run(0.5); // wheels up to the road's speed
        const engine::Vec3 from = t.position();
        const float heading = t.heading();
        t.car->drive(-1, 0, false, false);
        for (int i = 0; i < 1000 && t.speed() > 0.5f; ++i) t.step();
        const engine::Vec3 to = t.position();
        EXPECT_LE(std::abs(headingDelta(heading, t.heading())), 3.0f) << "car " << car;
        EXPECT_LE(std::abs(to.x - from.x), 1.5f) << "car " << car;
        EXPECT_LE(to.z - from.z, 140.0f) << "car " << car;
    }
}

// Holding 100 km/h on a light pedal the box settles in a high gear, without hunting.
TEST(DrivingTable, EveryCarCruisesAt100KmHAtEasyRevs) {
    for (int car = 0; car < kCars; ++car) {
        Track t(car);
        t.car->body()->setVelocity({0, 0, 100 / 3.6f});
        auto hold = [&] { t.car->drive(std::clamp((100 - t.speed()) * 0.1f + 0.2f, 0.0f, 1.0f), 0, false, false); };
        for (int i = 0; i < 200; ++i) { hold(); t.step(); }
        const int gear = t.car->currentGear;
        float low = 1e9f, high = 0;
        for (int i = 0; i < 150; ++i) {
            hold();
            t.step();
            EXPECT_EQ(t.car->currentGear, gear) << "car " << car;
            low = std::min(low, t.car->engineRPM);
            high = std::max(high, t.car->engineRPM);
        }
        EXPECT_GE(low, 2000) << "car " << car;
        EXPECT_LE(high, 3500) << "car " << car;
    }
}

// Flat out into the 2 m barrier across the road, straight and at an angle: the car ends outside
// the wall and on the road, and backs away from a straight hit.
TEST(DrivingTable, NoCarEndsInsideTheBarrierOrUnderTheRoad) {
    for (int car : {10, 9, 4, 13})
        for (float kmh : {130.0f, 150.0f})
            for (float yaw : {0.0f, 30.0f, 60.0f}) {
                Track t(car);
                const float r = glm::radians(yaw);
                t.car->object().setPosition({0, 0.05f, kEndWall - 20});
                t.car->object().setEulerAngles({0, yaw, 0});
                t.car->body()->setVelocity(engine::Vec3(std::sin(r), 0, std::cos(r)) * (kmh / 3.6f));
                t.car->drive(1, 0, false, false);
                t.run(3);
                float deepest = -1e9f;
                for (auto* box : t.car->object().getComponents<engine::BoxCollider>())
                    for (int i = 0; i < 8; ++i) {
                        const engine::Vec3 corner = box->center + box->size * 0.5f *
                            engine::Vec3(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1);
                        deepest = std::max(deepest, t.car->object().transformPoint(corner).z - (kEndWall - 1));
                    }
                const std::string where = "car " + std::to_string(car) + " at " + std::to_string(int(kmh)) + " km/h, " +
                                          std::to_string(int(yaw)) + " degrees";
                EXPECT_LE(deepest, 0.05f) << where;
                EXPECT_GE(t.clearance(), 0.0f) << where;
                if (yaw == 0) {
                    const float z = t.position().z;
                    t.car->drive(-1, 0, false, false);
                    t.run(3);
                    EXPECT_LT(t.position().z, z - 3) << where << ": backs out";
                }
            }
}

// Where the city's 4 m barrier meets the road's side wall, a car driven hard into the corner at a
// steep angle used to end wedged there, sunk into the road.
TEST(DrivingTable, NoCarSinksIntoTheRoadInABarriersCorner) {
    struct Case {
        int car;
        float kmh;
    };
    for (const Case c : {Case{10, 120}, Case{9, 160}, Case{4, 130}}) {
        Track t(c.car);
        const float wallZ = kTrackStart + 300;
        t.world->instantiate("City/Barrier", {0, 2, wallZ}, engine::Quat(1, 0, 0, 0))->setLocalScale({2 * kHalfWidth, 4, 2});
        const float r = glm::radians(75.0f);
        t.car->object().setPosition({0, 0.05f, wallZ - 21});
        t.car->object().setEulerAngles({0, 75, 0});
        t.car->body()->setVelocity(engine::Vec3(std::sin(r), 0, std::cos(r)) * (c.kmh / 3.6f));
        t.car->drive(1, 0, false, false);
        t.run(5);
        const std::string where = "car " + std::to_string(c.car) + " at " + std::to_string(int(c.kmh)) + " km/h";
        EXPECT_GE(t.clearance(), 0.0f) << where;
        EXPECT_GT(t.position().y, -0.05f) << where;
    }
}

// The city's kerb (0.18 m) and pavement (0.12 m) are solid: a car driven slowly across lifts
// over the kerb and rides on the pavement, its body above it.
TEST(DrivingTable, ACarClimbsTheKerbAndRidesOnThePavement) {
    constexpr float kKerbFace = 8.0f, kPavementEnd = 10.5f, kPavementTop = 0.12f;
    for (int car : {0, 3, 13})
        for (float yaw : {30.0f, 60.0f}) {
            Track t(car);
            t.world->instantiate("CityDressing", {0, 0, kTrackStart + 100}, engine::Quat(1, 0, 0, 0));
            const float r = glm::radians(yaw);
            t.car->object().setPosition({kKerbFace - 5 * std::sin(r), 0.05f, kTrackStart + 110 - 5 * std::cos(r)});
            t.car->object().setEulerAngles({0, yaw, 0});
            t.car->body()->setVelocity(engine::Vec3(std::sin(r), 0, std::cos(r)) * (10 / 3.6f));
            float highest = 0, lowestOnPavement = 1e9f;
            for (int i = 0; i < 250; ++i) {
                t.car->drive(std::clamp((10 - t.speed()) * 0.1f, 0.0f, 1.0f), 0, false, false);
                t.step();
                highest = std::max(highest, t.position().y);
                const float x = t.position().x;
                if (x > kKerbFace + 1.0f && x < kPavementEnd - 0.7f) // the car over the pavement
                    lowestOnPavement = std::min(lowestOnPavement, t.clearance() - kPavementTop);
            }
            const std::string where = "car " + std::to_string(car) + " at " + std::to_string(int(yaw)) + " degrees";
            EXPECT_GT(highest, 0.06f) << where << ": lifted over the kerb";
            EXPECT_LT(lowestOnPavement, 1e8f) << where << ": reached the pavement";
            EXPECT_GT(lowestOnPavement, 0.0f) << where << ": the body above the pavement";
        }
}

// Coasting fast and square into the same kerb: the kerb's face stops the wheels, so a wheel gets
// onto the kerb only once the car comes at it at a climbing pace (it may still slide along it),
// and the car is not thrown up.
TEST(DrivingTable, AFastCarsWheelsAreStoppedByTheKerbFace) {
    constexpr float kKerbFace = 8.0f, kKerbTop = 0.18f;
    for (int car : {0, 3, 9, 13})
        for (float kmh : {50.0f, 80.0f})
            for (float yaw : {60.0f, 90.0f}) {
                Track t(car);
                t.world->instantiate("CityDressing", {0, 0, kTrackStart + 100}, engine::Quat(1, 0, 0, 0));
                const float r = glm::radians(yaw);
                const float back = 1.5f + 5 * std::sin(r); // metres from the kerb, across it
                t.car->object().setPosition({kKerbFace - back, 0.05f, kTrackStart + 110 - back * std::cos(r) / std::sin(r)});
                t.car->object().setEulerAngles({0, yaw, 0});
                t.car->body()->setVelocity(engine::Vec3(std::sin(r), 0, std::cos(r)) * (kmh / 3.6f));
                float highest = 0, acrossOntoTheKerb = 0; // km/h towards the kerb as a wheel gets onto it
                for (int i = 0; i < 100; ++i) {
                    t.car->drive(0, 0, false, false);
                    t.step();
                    highest = std::max(highest, t.position().y);
                    for (int w = 0; w < 4 && acrossOntoTheKerb == 0; ++w) {
                        engine::WheelHit hit;
                        if (t.car->wheel(vehicle::WheelSlot(w))->getGroundHit(hit) && hit.point.y > kKerbTop - 0.02f)
                            acrossOntoTheKerb = std::max(std::abs(t.car->body()->velocity().x) * 3.6f, 0.01f);
                    }
                }
                const std::string where = "car " + std::to_string(car) + " at " + std::to_string(int(kmh)) + " km/h, " +
                                          std::to_string(int(yaw)) + " degrees";
                EXPECT_LT(acrossOntoTheKerb, 25.0f) << where << ": a wheel got onto the kerb at speed";
                EXPECT_LT(highest, 0.25f) << where << ": thrown up";
                EXPECT_GT(t.car->object().up().y, 0.9f) << where << ": on its wheels";
            }
}

// Straight off the city's jump ramp at speed: the car comes down on its wheels, facing the way it
// flew.
TEST(DrivingTable, AStraightJumpLandsStraightUpToTopSpeed) {
    for (int car : {1, 7, 12, 13})
        for (float kmh : {160.0f, 200.0f, 0.0f}) { // 0: the car's top speed
            Track t(car);
            const float v = kmh > 0 ? std::min(kmh, t.car->maxSpeed) : t.car->maxSpeed;
            t.world->instantiate("Single_Ramp", {0, 0, kTrackStart + 200}, engine::Quat(1, 0, 0, 0));
            t.car->object().setPosition({0, 0.05f, kTrackStart + 150});
            t.car->body()->setVelocity({0, 0, v / 3.6f});
            const float heading = t.heading();
            bool flew = false;
            int sinceLanding = -1;
            for (int i = 0; i < 600 && sinceLanding < 75; ++i) { // until 1.5 s after touching down
                t.car->drive(std::clamp((v - t.speed()) * 0.1f, 0.0f, 1.0f), 0, false, false);
                t.step();
                flew = flew || t.position().y > 1;
                if (flew && sinceLanding < 0 && t.car->grounded && t.position().y < 0.5f) sinceLanding = 0;
                if (sinceLanding >= 0) ++sinceLanding;
            }
            const std::string where = "car " + std::to_string(car) + " at " + std::to_string(int(v)) + " km/h";
            ASSERT_GE(sinceLanding, 75) << where << ": flew and landed";
            EXPECT_LE(std::abs(headingDelta(heading, t.heading())), 20.0f) << where;
            EXPECT_GT(t.car->object().up().y, 0.9f) << where << ": on its wheels";
        }
}

// The garage's three bars rank the cars as they drive: speed as the top speed, power as the
// 0-100 km/h time, drift as the points the standard drift scores.
TEST(DrivingTable, TheGarageBarsRankTheCarsAsTheyDrive) {
    const std::vector<float> bars = game::CarTable::read(CARCITY_ASSETS_DIR).garageBars();
    ASSERT_EQ(bars.size(), game::kStatsPerCar * kCars);
    std::vector<double> speedBar, powerBar, driftBar, topSpeed, quickness, driftPoints;
    for (int car = 0; car < kCars; ++car) {
        Track launched(car);
        const Launch l = launch(launched);
        Track drifted(car);
        const float points = standardDrift(drifted);
        std::printf("car %2d: top %.0f km/h, 0-100 %.2f s, standard drift %.0f points\n", car, l.topSpeed, l.zeroTo100, points);
        topSpeed.push_back(l.topSpeed);
        quickness.push_back(-l.zeroTo100);
        driftPoints.push_back(points);
        const float* own = &bars[game::kStatsPerCar * size_t(car)];
        speedBar.push_back(own[0]);
        powerBar.push_back(own[1]);
        driftBar.push_back(own[2]);
    }
    if (std::getenv("CARCITY_RECORD_DRIFT_POINTS")) recordDriftPoints(driftPoints);
    EXPECT_GE(rankCorrelation(speedBar, topSpeed), 0.9);
    EXPECT_GE(rankCorrelation(powerBar, quickness), 0.9);
    EXPECT_GE(rankCorrelation(driftBar, driftPoints), 0.9) << "the table's drift points are what the standard drift scores "
                                                               "(record them again with CARCITY_RECORD_DRIFT_POINTS=1)";
}
