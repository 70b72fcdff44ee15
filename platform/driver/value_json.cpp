/*
 * Converts reflected engine values to JSON in two forms, one for reading and one for writing back.
 * In the reading form valueToJson expands object and component references through objectState,
 * which collects widget fields by reflection and passes them to shallow; shallow gives references
 * by name only, so two objects that refer to each other cannot recurse forever. valueToFieldJson
 * stays apart from that path and gives ids. Arrays recurse through the function that met them, and
 * empty references become JSON null.
 */
#include "platform/driver/value_json.h"
#include "platform/engine/reflect.h"
#include "platform/ui/canvas.h"
#include "platform/ui/ui_rect.h"

#include <array>
#include <string_view>

namespace driver {

namespace {
using engine::Json;

// Graphic and Selectable cover Text, Image, Button, Toggle, Slider, Dropdown and InputField.
constexpr std::array<std::string_view, 3> kWidgetTypes = {"Graphic", "Selectable", "TextMesh3D"};
constexpr std::array<const char*, 6> kWidgetKeys = {"text", "color", "sprite", "interactable", "value", "options"};

// Walks from the type up through its bases, so a type derived from Graphic misses on the first
// step and matches on a later one. A chain that ends without a match is no widget.
bool isWidget(const engine::TypeInfo& type) {
    for (const engine::TypeInfo* t = &type; t; t = t->base)
        for (std::string_view w : kWidgetTypes)
            if (t->name == w) return true;
    return false;
}

Json assetName(const std::shared_ptr<engine::Asset>& a) { return a ? Json(a->name()) : Json(nullptr); }

Json colorJson(const engine::Color& c) { return Json::array({c.r, c.g, c.b, c.a}); }

// Widget state never expands nested objects: a widget's own references print by name.
Json shallow(const engine::Value& v) {
    switch (v.kind) {
    case engine::Value::Kind::Data: return v.data;
    case engine::Value::Kind::Object: return v.object ? Json(v.object->name()) : Json(nullptr);
    case engine::Value::Kind::Component: return v.component ? Json(v.component->object().name()) : Json(nullptr);
    case engine::Value::Kind::Asset: return assetName(v.asset);
    case engine::Value::Kind::Array: {
        // Starts as an explicit array so that an empty list prints as [] and not null.
        Json out = Json::array();
        for (const auto& i : v.items) out.push_back(shallow(i));
        return out;
    }
    }
    return nullptr;
}
} // namespace

engine::Json materialState(const engine::Material& m) {
    // Each starts as an object because a default Json is null: a material with no floats then
    // prints {}.
    Json floats = Json::object(), colors = Json::object(), textures = Json::object();
    for (const auto& [k, f] : m.floats) floats[k] = f;
    for (const auto& [k, c] : m.colors) colors[k] = colorJson(c);
    for (const auto& [k, t] : m.textures) textures[k] = assetName(t);
    return {{"name", m.name()}, {"mainTexture", assetName(m.mainTexture)}, {"color", colorJson(m.color)},
            {"floats", floats}, {"colors", colors}, {"textures", textures}};
}

engine::Json objectState(engine::SceneObject& o) {
    Json state = {{"name", o.name()}, {"active", o.activeInHierarchy()}, {"tag", o.tag()}};
    for (const auto& c : o.components()) {
        // A component can be marked removed while still in the list, and its fields must not speak
        // for the object.
        if (c->removed() || !isWidget(c->type())) continue;
        for (const char* key : kWidgetKeys) {
            // Keys are settled one by one: if the first widget has "color" and the second "color"
            // and "text", the state takes the first's color and the second's text. A null value
            // counts as carried too.
            if (state.contains(key)) continue; // the first widget carrying a key speaks for the object
            if (const engine::FieldInfo* f = c->type().field(key)) state[key] = shallow(f->read(*c));
        }
    }
    // Where an element of a screen canvas lies, in pixels from the bottom left: what a layout
    // check compares.
    if (const auto* r = o.getComponent<engine::UiRect>()) {
        const engine::Canvas* canvas = r->rootCanvas();
        // An element without a root canvas, or under a canvas of another mode, gets no "rect" key
        // at all.
        if (canvas && canvas->renderMode == engine::CanvasMode::ScreenSpace) {
            const engine::Services& s = o.world().services();
            const engine::Rect2D rect = r->screenRect({float(s.screenWidth), float(s.screenHeight)});
            // The order is left, bottom, width, height; the last two are sizes, not the far
            // corner.
            state["rect"] = Json::array({rect.min.x, rect.min.y, rect.size.x, rect.size.y});
        }
    }
    return state;
}

engine::Json valueToJson(const engine::Value& v) {
    switch (v.kind) {
    case engine::Value::Kind::Data: return v.data;
    case engine::Value::Kind::Object: return v.object ? objectState(*v.object) : Json(nullptr);
    case engine::Value::Kind::Component: return v.component ? objectState(v.component->object()) : Json(nullptr);
    case engine::Value::Kind::Asset:
        // The cast gives null for an empty reference as well as for other assets, and assetName
        // then handles both.
        if (auto* m = dynamic_cast<const engine::Material*>(v.asset.get())) return materialState(*m);
        return assetName(v.asset);
    case engine::Value::Kind::Array: {
        Json out = Json::array();
        for (const auto& i : v.items) out.push_back(valueToJson(i));
        return out;
    }
    }
    return nullptr;
}

// Which component was referenced is not kept: a component gives its object's id, just as the
// object itself would. A material gives only its name here, unlike in valueToJson.
engine::Json valueToFieldJson(const engine::Value& v) {
    switch (v.kind) {
    case engine::Value::Kind::Data: return v.data;
    case engine::Value::Kind::Object: return v.object ? Json{{"$id", v.object->id()}} : Json(nullptr);
    case engine::Value::Kind::Component:
        return v.component ? Json{{"$id", v.component->object().id()}} : Json(nullptr);
    case engine::Value::Kind::Asset: return assetName(v.asset);
    case engine::Value::Kind::Array: {
        Json out = Json::array();
        for (const auto& i : v.items) out.push_back(valueToFieldJson(i));
        return out;
    }
    }
    return nullptr;
}

} // namespace driver
