#pragma once
// Addresses name what a script reads and sets, by the scripts' own field names:
//
//   TYPE.field            a field of the first active component of TYPE
//   #OBJECT:TYPE.field    a field of the TYPE component on the object of that name (or path)
//   #OBJECT               the object itself
//
// each followed by any chain of `.field` and `[i]`. A step on a component names one of its
// fields (or `enabled`); a step on an object names one of its own properties, one of its
// components by type, or a field of the first of its components that has it.
#include "platform/driver/script_line.h"
#include "platform/engine/world.h"

#include <string>
#include <vector>

namespace driver {

struct AddressStep {
    bool isIndex = false;
    std::string name; // field, property, type or JSON key
    size_t index = 0;
};

struct Address {
    std::string text;
    std::string object; // after '#', empty for a TYPE address
    std::string type;   // TYPE, or the type after ':'
    std::vector<AddressStep> steps;
};

// Throws DriverError describing what is malformed.
Address parseAddress(const std::string& text);

// Reads what the address names; throws DriverError naming the step that fails.
engine::Value readAddress(engine::World& world, const Address& address);
// Sets what the address names from a script word, parsed by the type of the field it lands on.
void writeAddress(engine::World& world, const Address& address, const Word& value);

} // namespace driver
