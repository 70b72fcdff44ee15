/*
 * Keeps a slider's number in range and its label in step. Outside loading, a write is constrained,
 * shown and then announced; while loading, the raw number is kept, because its range may arrive
 * later.
 */
#include "platform/ui/slider.h"
#include "platform/engine/reflect.h"

#include <algorithm>
#include <cmath>

namespace engine {

float Slider::constrain(float v) const {
    const float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    // std::clamp would let NaN through, since its comparisons with NaN are all false.
    if (std::isnan(v)) v = lo;
    v = std::clamp(v, lo, hi);
    return wholeNumbers ? std::round(v) : v;
}

void Slider::setValue(float v) {
    if (loading()) {
        value_ = v;
        return;
    }
    const float before = value();
    value_ = constrain(v);
    showValue();
    // Fired last, so a listener that sets the same value again finds no change and the calls end.
    if (value_ != before) onValueChanged.fire(value_);
}

void Slider::showValue() {
    if (Text* text = valueText.get()) text->text = std::to_string(std::lround(value() * valueScale)) + valueSuffix;
}

float Slider::normalizedValue() const {
    const float span = maxValue - minValue;
    // Also holds for a reversed range: from 10 to 0, 7.5 gives -2.5 / -10 = 0.25.
    return span == 0 ? 0.f : (value() - minValue) / span;
}

void Slider::setNormalizedValue(float t) { setValue(minValue + (maxValue - minValue) * t); }

void Slider::bind(engine::TypeBuilder<Slider>& t) {
    t.field("minValue", &Slider::minValue).field("maxValue", &Slider::maxValue)
     .field("wholeNumbers", &Slider::wholeNumbers).field("onValueChanged", &Slider::onValueChanged)
     .field("valueText", &Slider::valueText).field("valueScale", &Slider::valueScale)
     .field("valueSuffix", &Slider::valueSuffix);
    propertyField(t, "value", &Slider::value, &Slider::setValue);
}

} // namespace engine
