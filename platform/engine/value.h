#pragma once
// A value read from a field or returned by a method, with the JSON header it needs.
#include "platform/engine/registry.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <vector>

namespace engine {

// A read of a field or a method result: plain data as JSON, or a live object, component or asset.
struct Value {
    enum class Kind { Data, Object, Component, Asset, Array };
    Kind kind = Kind::Data;
    Json data;
    SceneObject* object = nullptr;
    Component* component = nullptr;
    std::shared_ptr<Asset> asset;
    std::vector<Value> items;

    static Value of(Json j) { Value v; v.data = std::move(j); return v; }
};

} // namespace engine
