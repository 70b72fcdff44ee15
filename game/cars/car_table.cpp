/*
 * Turns the columns of the car data file into one CarEntry per car and answers lookups by car
 * index. The columns are fetched first, the length of CarOffers fixing the length of the others,
 * then each row passes through small checkers that throw DataError naming the place. A world's
 * table is stored once a whole read succeeds, and later calls share it.
 */
#include "game/cars/car_table.h"

#include "platform/engine/reflect.h"
#include "platform/scene/data_files.h"

#include <algorithm>
#include <optional>

namespace game {

namespace {

using engine::DataError;
using engine::Json;

constexpr const char* kFile = "data/cars.json";

// Passing 0 for cars skips the length check, which is how the first column is fetched before the
// car count is known.
const Json& column(scene::DataFiles& files, const char* name, size_t cars) {
    const Json& c = scene::dataValue(files, std::string("cars/") + name);
    if (!c.is_array() || (cars != 0 && c.size() != cars))
        throw DataError(std::string(kFile) + ": \"" + name + "\" must be an array with one entry per car of \"CarOffers\"");
    return c;
}

CarOffer offerNamed(const Json& j, const std::string& where) {
    if (j == "starter") return CarOffer::Starter;
    if (j == "money") return CarOffer::Money;
    if (j == "gold") return CarOffer::Gold;
    if (j == "none") return CarOffer::NotForSale;
    throw DataError(where + ": expected \"starter\", \"money\", \"gold\" or \"none\", got " + engine::describeJson(j));
}

// Zero is refused along with negatives, because masses divide the powers and the garage bars
// divide by the best figure.
float positive(const Json& j, const std::string& where) {
    if (!j.is_number() || !(j.get<double>() > 0) || j.get<double>() > 1e9)
        throw DataError(where + ": expected a number above 0, got " + engine::describeJson(j));
    return j.get<float>();
}

// The range is checked as long long before narrowing to int, so 3000000000 is reported instead of
// turning into some other price. Zero passes.
int whole(const Json& j, const std::string& where) {
    if (!j.is_number_integer() || j.get<long long>() < 0 || j.get<long long>() > 1000000000)
        throw DataError(where + ": expected a whole number from 0, got " + engine::describeJson(j));
    return j.get<int>();
}

struct CarTableSlot {
    std::optional<CarTable> table;
};

} // namespace

CarTable CarTable::read(const std::filesystem::path& assetsDir) {
    scene::DataFiles files(assetsDir);
    const Json& offers = column(files, "CarOffers", 0);
    const size_t n = offers.size();
    const Json& prices = column(files, "CarPrices", n);
    const Json& looks = column(files, "CarFactoryLooks", n);
    const Json& wheels = column(files, "CarWheelMaterials", n);
    const Json& topSpeeds = column(files, "CarTopSpeeds", n);
    const Json& powers = column(files, "CarPowers", n);
    const Json& masses = column(files, "CarMasses", n);
    const Json& drifts = column(files, "CarDriftPoints", n);

    CarTable table;
    for (size_t i = 0; i < n; ++i) {
        const auto at = [&](const char* name) { return std::string(kFile) + ": " + name + "[" + std::to_string(i) + "]"; };
        CarEntry e;
        e.offer = offerNamed(offers[i], std::string(kFile) + ": CarOffers[" + std::to_string(i) + "]");
        e.price = whole(prices[i], std::string(kFile) + ": CarPrices[" + std::to_string(i) + "]");
        const std::string lookWhere = std::string(kFile) + ": CarFactoryLooks[" + std::to_string(i) + "]";
        if (!looks[i].is_array() || looks[i].size() != 5)
            throw DataError(lookWhere + ": expected [body, glass, wheels, caliper, neon]");
        // The order must match the members of Looks, since the five numbers are told apart only by
        // position.
        e.factoryLooks = {whole(looks[i][0], lookWhere), whole(looks[i][1], lookWhere), whole(looks[i][2], lookWhere),
                          whole(looks[i][3], lookWhere), whole(looks[i][4], lookWhere)};
        if (!wheels[i].is_string()) throw DataError(std::string(kFile) + ": CarWheelMaterials[" + std::to_string(i) + "]: expected a material name");
        e.wheelMaterial = wheels[i].get<std::string>();
        e.topSpeed = positive(topSpeeds[i], at("CarTopSpeeds"));
        // 150 kW over 1500 kg gives 0.1.
        e.powerToWeight = positive(powers[i], at("CarPowers")) / positive(masses[i], at("CarMasses"));
        e.driftPoints = positive(drifts[i], at("CarDriftPoints"));
        table.cars_.push_back(std::move(e));
    }
    return table;
}

// An index of -1 or size() gets the shared default entry, so callers need no range check of their
// own.
const CarEntry& CarTable::car(int index) const {
    static const CarEntry none;
    return index >= 0 && index < size() ? cars_[size_t(index)] : none;
}

std::vector<int> CarTable::starters() const {
    std::vector<int> out;
    for (int i = 0; i < size(); ++i)
        if (cars_[size_t(i)].offer == CarOffer::Starter) out.push_back(i);
    return out;
}

// Takes two passes, since no share can be worked out before the best figure is known. With top
// speeds of 200 and 250 the speed bars are 0.8 and 1, at positions 0 and 3. An empty table skips
// both loops and divides nothing.
std::vector<float> CarTable::garageBars() const {
    float topSpeed = 0, powerToWeight = 0, driftPoints = 0;
    for (const CarEntry& e : cars_) {
        topSpeed = std::max(topSpeed, e.topSpeed);
        powerToWeight = std::max(powerToWeight, e.powerToWeight);
        driftPoints = std::max(driftPoints, e.driftPoints);
    }
    std::vector<float> bars;
    bars.reserve(kStatsPerCar * cars_.size());
    for (const CarEntry& e : cars_) {
        bars.push_back(e.topSpeed / topSpeed);
        bars.push_back(e.powerToWeight / powerToWeight);
        bars.push_back(e.driftPoints / driftPoints);
    }
    return bars;
}

const CarTable& carTable(engine::World& world) {
    auto& slot = world.service<CarTableSlot>();
    // A read that throws leaves the slot empty, so the next call tries the file again.
    if (!slot.table) slot.table = CarTable::read(world.assetsDir());
    return *slot.table;
}

} // namespace game
