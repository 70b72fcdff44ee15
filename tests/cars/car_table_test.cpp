// The car table: the game's own file reads to the offers the garage sells by, and a broken
// table is refused with the file, the column and the car named.
#include "game/cars/car_table.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace {

using game::CarOffer;
using game::CarTable;

TEST(CarTable, TheGamesTableSellsEachCarOneWay) {
    const CarTable cars = CarTable::read(CARCITY_ASSETS_DIR);
    ASSERT_EQ(cars.size(), 16);
    EXPECT_EQ(cars.starters(), (std::vector<int>{0, 1, 12, 15}));
    EXPECT_EQ(cars.offer(3), CarOffer::Money);
    EXPECT_EQ(cars.offer(6), CarOffer::Gold);
    EXPECT_EQ(cars.car(14).price, 45000);
    EXPECT_EQ(cars.car(3).wheelMaterial, "Car3/Wheel");
    EXPECT_EQ(cars.car(11).factoryLooks.body, 32);
    // A car the table does not list (the 17th, or a bad index from a profile) is not for sale.
    for (int outside : {-1, 16, 1000}) EXPECT_EQ(cars.offer(outside), CarOffer::NotForSale) << outside;
}

TEST(CarTable, ABrokenTableNamesTheColumnAndTheCar) {
    struct Case {
        const char* values;
        const char* message;
    };
    const std::string driving = R"("CarTopSpeeds": [200, 100], "CarPowers": [100, 100], "CarMasses": [1000, 2000], )";
    const std::string good = R"("CarPrices": [0, 10], "CarFactoryLooks": [[0,0,0,0,0],[1,1,1,1,1]], "CarWheelMaterials": ["A", "B"], )" +
                             driving + R"("CarDriftPoints": [50, 100])";
    const Case cases[] = {
        {R"("CarOffers": ["starter", "cheap"], )", "data/cars.json: CarOffers[1]: expected \"starter\", \"money\", \"gold\" or \"none\", got \"cheap\""},
        {R"("CarOffers": ["starter"], )", "data/cars.json: \"CarPrices\" must be an array with one entry per car of \"CarOffers\""},
        {R"("CarOffers": ["starter", "money"], "CarPrices": [0, -5], "CarFactoryLooks": [[0,0,0,0,0],[1,1,1,1,1]], "CarWheelMaterials": ["A", "B"], "CarTopSpeeds": [200, 100], "CarPowers": [100, 100], "CarMasses": [1000, 2000], "CarDriftPoints": [50, 100]})",
         "data/cars.json: CarPrices[1]: expected a whole number from 0, got -5"},
        {R"("CarOffers": ["starter", "money"], "CarPrices": [0, 5], "CarFactoryLooks": [[0,0,0,0,0],[1,1,1,1,1]], "CarWheelMaterials": ["A", "B"], "CarTopSpeeds": [200, 100], "CarPowers": [100, 100], "CarMasses": [1000, 2000], "CarDriftPoints": [50, 0]})",
         "data/cars.json: CarDriftPoints[1]: expected a number above 0, got 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.values);
        testsupport::TempDir assets("cars");
        std::string values = c.values;
        const bool complete = values.back() == '}';
        assets.write("data/cars.json", "{\"format\": 1, \"values\": {" + (complete ? values : values + good + "}") + "}");
        try {
            CarTable::read(assets.path());
            ADD_FAILURE() << "read a broken table";
        } catch (const engine::DataError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

// The bars are the car's figure against the best car's, so the garage shows the order the cars
// drive in: the faster, the stronger for its weight, the longer in the standard drift.
TEST(CarTable, TheGarageBarsAreEachCarsShareOfTheBestCarsFigure) {
    testsupport::TempDir assets("cars");
    assets.write("data/cars.json", R"({"format": 1, "values": {"CarOffers": ["starter", "money"], "CarPrices": [0, 5],
        "CarFactoryLooks": [[0,0,0,0,0],[1,1,1,1,1]], "CarWheelMaterials": ["A", "B"], "CarTopSpeeds": [300, 150],
        "CarPowers": [100, 300], "CarMasses": [1000, 1500], "CarDriftPoints": [50, 200]}})");
    EXPECT_EQ(CarTable::read(assets.path()).garageBars(), (std::vector<float>{1.0f, 0.5f, 0.25f, 0.5f, 1.0f, 1.0f}));
}

} // namespace
