/*
 * Copies the registered types into a private world and builds the plan there; the error sink turns
 * the first value that does not fit into a DataError.
 */
#include "platform/scene/plan_check.h"

#include "platform/scene/plan_builder.h"

#include <unordered_map>

namespace scene {

namespace {

void copyTypes(const engine::TypeRegistry& from, engine::TypeRegistry& to) {
    std::unordered_map<const engine::TypeInfo*, engine::TypeInfo*> copies;
    const auto types = from.all();
    for (const engine::TypeInfo* t : types) {
        engine::TypeInfo copy = *t;
        copy.base = nullptr;
        copies[t] = &to.add(std::move(copy));
    }
    // Bases are relinked in a second pass, since a type may be listed before its base and the copy
    // must not point into the original registry.
    for (const engine::TypeInfo* t : types)
        if (t->base) copies[t]->base = copies.at(t->base);
}

} // namespace

void checkPlan(const ScenePlan& plan, engine::World& world) {
    engine::World scratch;
    copyTypes(world.registry(), scratch.registry());
    // The batch is never closed: no script in the scratch world ever wakes.
    scratch.beginBatch();
    buildPlan(scratch, world.assets(), plan, nullptr, nullptr, [](const std::string& message) {
        throw engine::DataError(message);
    });
}

} // namespace scene
