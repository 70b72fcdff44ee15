#pragma once
// What the simulated advert network shows: a few made-up advertisers, each with a picture
// generated here (a road at sunset with the advertiser's car) and a line of copy. Nothing is
// fetched; every advert is drawn from these.
#include "platform/engine/asset.h"

#include <memory>
#include <string_view>

namespace ads {

struct Creative {
    std::string_view brand;
    std::string_view slogan;
    engine::Color sky, glow, car; // top of the sky, the horizon and sun, the advertised car
};

inline constexpr int kCreativeCount = 3;
// The creative of an advert number, counting round the list.
const Creative& creative(int index);
// Its picture, 320 x 180 pixels, row 0 at the top.
std::shared_ptr<engine::Texture> creativePicture(int index);

} // namespace ads
