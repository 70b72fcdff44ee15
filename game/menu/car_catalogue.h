#pragma once
// How each garage car is obtained. The price itself is scene data (UIScripts.CarPrice).
namespace game {

enum class CarOffer { Starter, Money, Gold, NotForSale };

constexpr CarOffer carOffer(int car) {
    switch (car) {
    case 0: case 1: case 12: case 15: return CarOffer::Starter;
    case 2: case 3: case 4: case 5: case 7: case 8: case 13: case 14: return CarOffer::Money;
    case 6: case 9: case 10: case 11: return CarOffer::Gold;
    default: return CarOffer::NotForSale;
    }
}

inline constexpr int kPoliceCar = 12; // keeps its own livery: no customisation

} // namespace game
