#pragma once
// A call bound in scene data: "method M of component type C on object O, with argument A".
// UI buttons, sliders and drop-downs keep lists of them; code may add plain callbacks too.
#include "platform/engine/asset.h"
#include "platform/engine/ref.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene_object.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

namespace engine {

struct Binding {
    Ref<SceneObject> target;
    std::string type;   // component type name on the target
    std::string method; // registered method of that type
    // The bound argument (absent when the method takes none): plain JSON, or an object or asset.
    bool hasArgument = false;
    Json argument;
    Ref<SceneObject> objectArgument;
    std::shared_ptr<Asset> assetArgument;
    // Set when a widget passes its own value (a slider's value, a drop-down's index).
    bool passesValue = false;
};

// Calls one binding; a missing target, type or method is logged on the target's world, not thrown.
// `value` is what a widget passes when the binding asks for it.
void callBinding(const Binding& b, const Json& value = nullptr);

// Listeners of a widget event: bindings from scene data, then callbacks added by code.
class Event {
public:
    std::vector<Binding> bindings;
    void addListener(std::function<void(const Json&)> f) { listeners_.push_back(std::move(f)); }
    void removeAllListeners() { listeners_.clear(); }
    void fire(const Json& value = nullptr) const;
    size_t listenerCount() const { return listeners_.size(); }

private:
    std::vector<std::function<void(const Json&)>> listeners_;
};

} // namespace engine
