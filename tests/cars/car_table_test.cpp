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
    const std::string good = R"("CarPrices": [0, 10], "CarStats": [], "CarFactoryLooks": [[0,0,0,0,0],[1,1,1,1,1]], "CarWheelMaterials": ["A", "B"])";
    const Case cases[] = {
        {R"("CarOffers": ["starter", "cheap"], )", "data/cars.json: CarOffers[1]: expected \"starter\", \"money\", \"gold\" or \"none\", got \"cheap\""},
        {R"("CarOffers": ["starter"], )", "data/cars.json: \"CarPrices\" must be an array with one entry per car of \"CarOffers\""},
        {R"("CarOffers": ["starter", "money"], "CarPrices": [0, -5], "CarStats": [], "CarFactoryLooks": [[0,0,0,0,0],[1,1,1,1,1]], "CarWheelMaterials": ["A", "B"]})",
         "data/cars.json: CarPrices[1]: expected a whole number from 0, got -5"},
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

} // namespace
