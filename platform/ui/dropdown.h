#pragma once
// A drop-down list: the index of the chosen option (the server region, the quality level ...).
#include "platform/ui/selectable.h"

#include <string>
#include <vector>

namespace engine {

class Dropdown : public Selectable {
public:
    std::vector<std::string> options;
    Event onValueChanged; // passes the new index

    // Always a valid index (0 while there are no options).
    int value() const { return constrain(value_); }
    // Clamps the index; fires onValueChanged only when the index changes.
    void setValue(int index);
    void setValueWithoutNotify(int index) { value_ = constrain(index); }
    // The text of the chosen option, empty while there are none.
    const std::string& selectedText() const;

    static void bind(engine::TypeBuilder<Dropdown>& t);

private:
    void settle() override { value_ = constrain(value_); }
    int constrain(int index) const;
    int value_ = 0;
};

} // namespace engine
