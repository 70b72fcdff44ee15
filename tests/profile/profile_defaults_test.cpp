// The profile's first-run values: factory colours, starter cars, the fresh-profile values and
// the order the store receives them in, and the texts of the composed keys (stored data).
#include "game/profile/balance.h"
#include "game/profile/profile_defaults.h"
#include "game/profile/profile_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace game;

// The table is read from the real assets on first use and then shared by the tests, which get it
// as const. The expected colours below therefore depend on the shipped car data.
const CarTable& gameCars() {
    static const CarTable cars = CarTable::read(CARCITY_ASSETS_DIR);
    return cars;
}

// A memory store that remembers the keys written, in order.
class RecordingStore : public store::ProfileStore {
public:
    // Holds the key of each set call in call order, repeats included. Reads leave no trace in it,
    // and a write counts even if the value does not change.
    std::vector<std::string> writes;
    int32_t getInt(std::string_view k) const override { return inner_->getInt(k); }
    float getFloat(std::string_view k) const override { return inner_->getFloat(k); }
    const std::string& getString(std::string_view k) const override { return inner_->getString(k); }
    // The key is copied into the list, since the view may not outlive the call, and the value goes
    // on to the inner store. Later reads thus see what was written.
    void setInt(std::string_view k, int32_t v) override { writes.emplace_back(k); inner_->setInt(k, v); }
    void setFloat(std::string_view k, float v) override { writes.emplace_back(k); inner_->setFloat(k, v); }
    void setString(std::string_view k, std::string_view v) override { writes.emplace_back(k); inner_->setString(k, v); }
    void flush() override {}
    void tick(double) override {}
    // Nothing is ever waiting to be saved here, which matches the empty flush and tick.
    bool dirty() const override { return false; }

private:
    std::unique_ptr<store::ProfileStore> inner_ = store::makeMemoryStore();
};

TEST(ComposedKeys, AreThePrefixAndTheIndexInDecimal) {
    // These texts are what saved profiles contain, so a changed spelling would leave existing
    // values unread. The index is not padded, and in the suspension keys it stands in the middle.
    const std::pair<std::string, std::string> cases[] = {
        {keys::car(0), "Car0"},
        {keys::car(16), "Car16"},
        {keys::araba(3), "Araba3"},
        {keys::arabaCam(10), "ArabaCam10"},
        {keys::arabaTekerlek(7), "ArabaTekerlek7"},
        {keys::arabaCaliper(15), "ArabaCaliper15"},
        {keys::arabaNeon(12), "ArabaNeon12"},
        {keys::frontSuspension(0), "Car0_FrontSuspensionsDistance"},
        {keys::rearSuspension(16), "Car16_RearSuspensionsDistance"},
    };
    for (const auto& [built, expected] : cases) EXPECT_EQ(built, expected);
}

TEST(FactoryColours, WrittenCarByCarInColumnOrderThenTheFlag) {
    RecordingStore prefs;
    profile::writeFactoryColours(prefs, gameCars());

    // Sixteen cars with five colours each, plus the flag, make 81 writes.
    ASSERT_EQ(prefs.writes.size(), 16u * 5 + 1);
    EXPECT_EQ(std::vector<std::string>(prefs.writes.begin(), prefs.writes.begin() + 6),
              (std::vector<std::string>{"Araba0", "ArabaCam0", "ArabaTekerlek0", "ArabaCaliper0", "ArabaNeon0", "Araba1"}));
    // Five writes per car put the first key of car 15 at 15 * 5 = 75.
    EXPECT_EQ(prefs.writes[75], "Araba15");
    // The flag follows the colours, so it is not set before all of them have been written.
    EXPECT_EQ(prefs.writes.back(), "DefMaterialsSystem");
    EXPECT_EQ(prefs.getInt("DefMaterialsSystem"), 1);

    // One car's colours, with the fields after the car in the same order as the key columns.
    struct Row { int car, body, glass, wheels, caliper, neon; };
    for (const Row& r : {Row{0, 0, 2, 2, 3, 2}, Row{3, 14, 14, 1, 14, 14}, Row{11, 32, 1, 2, 10, 11}, Row{14, 16, 0, 1, 4, 4}}) {
        SCOPED_TRACE(r.car);
        EXPECT_EQ(prefs.getInt(keys::araba(r.car)), r.body);
        EXPECT_EQ(prefs.getInt(keys::arabaCam(r.car)), r.glass);
        EXPECT_EQ(prefs.getInt(keys::arabaTekerlek(r.car)), r.wheels);
        EXPECT_EQ(prefs.getInt(keys::arabaCaliper(r.car)), r.caliper);
        EXPECT_EQ(prefs.getInt(keys::arabaNeon(r.car)), r.neon);
    }
    // Car 16 does have suspension values in a fresh profile, but the colours end at car 15. A key
    // that was never written reads as 0.
    EXPECT_EQ(prefs.getInt("Araba16"), 0) << "car 16 gets no factory colours";
}

TEST(FactoryColours, NeverOverwriteThePlayersChoices) {
    RecordingStore prefs;
    profile::writeFactoryColours(prefs, gameCars());
    prefs.setInt("Araba3", 20);
    // Forgets the first run and the player's change, so what is left in the list can come only
    // from the second call.
    prefs.writes.clear();

    profile::writeFactoryColours(prefs, gameCars());
    EXPECT_TRUE(prefs.writes.empty());
    EXPECT_EQ(prefs.getInt("Araba3"), 20);
}

TEST(FreshProfile, BalancesThenBothTravelsOfEveryCarInOrder) {
    RecordingStore prefs;
    profile::writeFreshProfile(prefs);

    std::vector<std::string> expected{"FuelCapacity", "MoneyDolar", "Gold", "RocketGame"};
    // The bound is inclusive: 17 cars with two travels each, after the four balances, make 38
    // writes. The front key comes before the rear one for each car.
    for (int n = 0; n <= 16; ++n) {
        expected.push_back(keys::frontSuspension(n));
        expected.push_back(keys::rearSuspension(n));
    }
    EXPECT_EQ(prefs.writes, expected);
    EXPECT_FLOAT_EQ(prefs.getFloat("FuelCapacity"), 100.0f);
    EXPECT_EQ(prefs.getInt("MoneyDolar"), 1000);
    EXPECT_EQ(prefs.getInt("Gold"), 60);
    EXPECT_EQ(prefs.getInt("RocketGame"), 25);
    EXPECT_FLOAT_EQ(prefs.getFloat("Car16_RearSuspensionsDistance"), 0.05f);
}

TEST(StarterCars, AreOwnedAndOnlyTheValueOneMeansOwned) {
    RecordingStore prefs;
    profile::writeStarterCars(prefs, gameCars());
    EXPECT_EQ(prefs.writes, (std::vector<std::string>{"Car0", "Car1", "Car12", "Car15"}));
    // A value other than 0 and 1, to show that ownership is not a test for non-zero. Car 2 below
    // covers a key that was never written.
    prefs.setInt("Car3", 2);
    EXPECT_TRUE(profile::isOwned(prefs, 12));
    EXPECT_FALSE(profile::isOwned(prefs, 3));
    EXPECT_FALSE(profile::isOwned(prefs, 2));
}

TEST(MoneyFloor, LiftsZeroAndBelowOnly) {
    // The amount is not a minimum of 100: a balance of 1 stays 1. It is given only when the player
    // has nothing or owes money.
    const std::pair<int, int> cases[] = {{0, 100}, {-250, 100}, {1, 1}, {100000, 100000}};
    for (const auto& [before, after] : cases) {
        RecordingStore prefs;
        prefs.setInt("MoneyDolar", before);
        profile::liftMoneyFloor(prefs);
        EXPECT_EQ(prefs.getInt("MoneyDolar"), after) << before;
    }
}

} // namespace

TEST(Balances, PaymentsStopAtTheEndsOfTheRangeInsteadOfWrapping) {
    constexpr int32_t hi = INT32_MAX, lo = INT32_MIN;
    struct Case { int32_t balance; int64_t amount; int32_t result; };
    // The amount is 64 bits wide, so it can exceed the balance's range by itself. 2147483000 + 750
    // would be 2147483750, past the largest int32, and stops at 2147483647. The 2^62 rows would
    // add 0 if the amount were cut to 32 bits first. Negative results inside the range are kept,
    // as 100 - 150 = -50 shows, and the two extremes together give -1.
    const Case cases[] = {{2147483000, 750, hi}, {hi, 1, hi}, {hi - 5, 5, hi}, {100, -150, -50},
                          {lo + 1, -10, lo}, {0, int64_t(1) << 62, hi}, {0, -(int64_t(1) << 62), lo}, {hi, lo, -1}};
    for (const Case& c : cases) EXPECT_EQ(game::profile::saturatingAdd(c.balance, c.amount), c.result) << c.balance << " + " << c.amount;
}
