#pragma once
// How the driver finds things by name: scene objects (active ones first, then switched-off
// ones, so a script can see that a panel is hidden), components by type, and assets.
#include "platform/engine/world.h"

#include <string_view>

namespace driver {

// A name or a "Parent/Child" path; null when no object has it.
engine::SceneObject* findObjectByName(engine::World& world, std::string_view nameOrPath);
// The first component of `type` on an active object, enabled ones first; null when none.
engine::Component* findComponentOfType(engine::World& world, const engine::TypeInfo& type);
// Throws DriverError naming the type when it is not registered.
const engine::TypeInfo& typeNamed(engine::World& world, std::string_view name);

// Resolves references written as names (and {"$id": N}, which the driver writes itself when it
// copies a field's value back).
class NameResolver : public engine::RefResolver {
public:
    explicit NameResolver(engine::World& world) : world_(world) {}
    std::shared_ptr<engine::SceneObject> object(const engine::Json& ref) const override;
    std::shared_ptr<engine::Asset> asset(std::type_index kind, const engine::Json& ref) const override;

private:
    engine::World& world_;
};

} // namespace driver
