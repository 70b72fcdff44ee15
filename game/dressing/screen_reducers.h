#pragma once
// Lower the screen resolution on start, for phones whose fill rate cannot keep up with their
// screens: to five eighths (androidoptimizationn, tavikreis) or four fifths (iosoptimizationn),
// in whole pixels divided first (1080 gives 675 and 864).
#include "platform/engine/engine.h"
#include "platform/engine/reflect.h"

namespace game {

template <int Numerator, int Denominator>
class ScreenReducer : public engine::Component {
public:
    int screengenislik = 0;  // the screen's width before the change
    int screemyukseklik = 0; // and its height

    void onStart() override {
        engine::Services& s = world().services();
        screengenislik = s.screenWidth;
        screemyukseklik = s.screenHeight;
        s.setResolution(screengenislik / Denominator * Numerator, screemyukseklik / Denominator * Numerator, true);
    }
    template <class T> static void bind(engine::TypeBuilder<T>& t) {
        t.field("screengenislik", &ScreenReducer::screengenislik).field("screemyukseklik", &ScreenReducer::screemyukseklik);
    }
};

class androidoptimizationn : public ScreenReducer<5, 8> {};
class tavikreis : public ScreenReducer<5, 8> {};
class iosoptimizationn : public ScreenReducer<4, 5> {};

} // namespace game
