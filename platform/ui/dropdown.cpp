/*
 * Keeps the chosen index within the option list and reports changes to listeners.
 */
#include "platform/ui/dropdown.h"
#include "platform/engine/reflect.h"

#include <algorithm>

namespace engine {

int Dropdown::constrain(int index) const { return options.empty() ? 0 : std::clamp(index, 0, int(options.size()) - 1); }

void Dropdown::setValue(int index) {
    if (loading()) {
        // Stored raw because the options may not be filled in yet; value() clamps on reading and
        // settle() on waking.
        value_ = index;
        return;
    }
    const int before = value();
    value_ = constrain(index);
    if (value_ != before) onValueChanged.fire(value_);
}

const std::string& Dropdown::selectedText() const {
    // Static, so the returned reference outlives the call.
    static const std::string none;
    return options.empty() ? none : options[size_t(value())];
}

void Dropdown::bind(engine::TypeBuilder<Dropdown>& t) {
    t.field("options", &Dropdown::options).field("onValueChanged", &Dropdown::onValueChanged);
    propertyField(t, "value", &Dropdown::value, &Dropdown::setValue);
}

} // namespace engine
