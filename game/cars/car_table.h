#pragma once
// The one table of the game's cars, assets/data/cars.json: how each car is obtained and at what
// price, what it does on the road, its factory looks and its wheel material. The garage scene and the car
// templates read the same file through {"data": "cars/..."} values, so a car's facts are written
// once.
#include "platform/engine/world.h"

#include <filesystem>
#include <string>
#include <vector>

namespace game {

enum class CarOffer { Starter, Money, Gold, NotForSale };

// Indices into the look tables of data/looks.json: "Araba", "ArabaCam", "ArabaTekerlek",
// "ArabaCaliper", "ArabaNeon".
struct Looks {
    int body, glass, wheels, caliper, neon;
};

struct CarEntry {
    CarOffer offer = CarOffer::NotForSale;
    int price = 0; // in money or gold, by the offer
    Looks factoryLooks{};
    std::string wheelMaterial;
    float topSpeed = 0;    // km/h
    float powerToWeight = 0; // kW per kg: the launch order follows it
    float driftPoints = 0; // what the standard drift scores, as the driving table measures it
};

// The garage's bars per car, each the car's figure as a share of the best car's: speed from the
// top speed, power from the power to weight, drift from the points of the standard drift.
inline constexpr size_t kStatsPerCar = 3;

inline constexpr int kPoliceCar = 12; // keeps its own livery: no customisation

class CarTable {
public:
    // Throws engine::DataError naming the file, the column and the car for a broken table.
    static CarTable read(const std::filesystem::path& assetsDir);

    int size() const { return int(cars_.size()); }
    // A car outside the table is not for sale and has no looks.
    const CarEntry& car(int index) const;
    CarOffer offer(int index) const { return car(index).offer; }
    std::vector<int> starters() const;
    // kStatsPerCar entries per car, car N's at kStatsPerCar * N, in the garage sliders' order.
    std::vector<float> garageBars() const;

private:
    std::vector<CarEntry> cars_;
};

// The world's table, read from its assets folder on first use.
const CarTable& carTable(engine::World& world);

} // namespace game
