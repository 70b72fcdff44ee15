#include "platform/engine/binding.h"

#include "platform/engine/world.h"
#include "platform/engine/reflect.h"

namespace engine {

namespace {
// Hands the bound object or asset argument to the method's parameter conversion.
struct BoundArgument : RefResolver {
    const Binding& b;
    explicit BoundArgument(const Binding& binding) : b(binding) {}
    std::shared_ptr<SceneObject> object(const Json&) const override {
        SceneObject* o = b.objectArgument.get();
        return o ? o->sharedSelf() : nullptr;
    }
    std::shared_ptr<Asset> asset(std::type_index, const Json&) const override { return b.assetArgument; }
};
} // namespace

void callBinding(const Binding& b, const Json& value) {
    SceneObject* target = b.target.get();
    if (!target) return; // a removed target: nothing happens, as in any engine
    World& w = target->world();
    Component* c = target->getComponent(b.type);
    const MethodInfo* m = c ? c->type().method(b.method) : nullptr;
    if (!m) {
        w.log().write("Missing " + b.type + "." + b.method + " on \"" + target->name() + "\"");
        return;
    }
    std::vector<Json> args;
    if (b.passesValue) args.push_back(value);
    else if (b.hasArgument) args.push_back(b.objectArgument ? Json("object") : b.assetArgument ? Json("asset") : b.argument);
    BoundArgument resolver(b);
    w.guarded(*c, b.method.c_str(), [&] { m->invoke(*c, args, resolver); });
}

void Event::fire(const Json& value) const {
    // Copies: a listener may change the lists it is called from.
    const auto bindings_ = bindings;
    const auto listeners = listeners_;
    for (const Binding& b : bindings_) callBinding(b, value);
    for (const auto& f : listeners) f(value);
}

} // namespace engine
