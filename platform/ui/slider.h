#pragma once
// A slider: a value between minValue and maxValue (whole numbers if asked), shown as a bar.
#include "platform/ui/selectable.h"

namespace engine {

class Slider : public Selectable {
public:
    float minValue = 0;
    float maxValue = 1;
    bool wholeNumbers = false;
    Event onValueChanged; // passes the new value
    // A text beside the bar that reads the value as the player thinks of it: the value times
    // valueScale, to whole numbers, then valueSuffix ("18 cm").
    Ref<Text> valueText;
    float valueScale = 1;
    std::string valueSuffix;

    float value() const { return constrain(value_); }
    // Clamps (and rounds) the value; fires onValueChanged only when the value changes.
    void setValue(float v);
    void setValueWithoutNotify(float v) {
        value_ = constrain(v);
        showValue();
    }
    // The value as a fraction of the range, 0 when the range is empty.
    float normalizedValue() const;
    void setNormalizedValue(float t);

    static void bind(engine::TypeBuilder<Slider>& t);

private:
    void settle() override {
        value_ = constrain(value_);
        showValue();
    }
    void showValue();
    float constrain(float v) const;
    float value_ = 0;
};

} // namespace engine
