/*
 * Keeps a map view centred on a target and turns world positions into points on a map of radius 1.
 * follow copies the target's position and heading after the frame's updates, mapPoint uses them
 * with the zoom, and blips applies mapPoint to the markers. The zoom is kept in the world's store,
 * so it outlasts the component. The codec at the end converts markers to and from JSON.
 */
#include "platform/minimap/minimap.h"

#include "platform/render/property_field.h"
#include "platform/engine/reflect.h"

#include <algorithm>
#include <cmath>

namespace minimap {

using engine::Vec2;
using engine::Vec3;

void MiniMap::bind(engine::TypeBuilder<MiniMap>& t) {
    t.field("target", &MiniMap::target)
        .field("rotateWithTarget", &MiniMap::rotateWithTarget)
        .field("worldRadius", &MiniMap::worldRadius)
        .field("defaultZoom", &MiniMap::defaultZoom)
        .field("minZoom", &MiniMap::minZoom)
        .field("maxZoom", &MiniMap::maxZoom)
        .field("zoomStep", &MiniMap::zoomStep)
        .field("markers", &MiniMap::markers)
        .field("center", &MiniMap::center)
        .field("heading", &MiniMap::heading)
        .method("SetTarget", &MiniMap::SetTarget)
        .method("SetZoom", &MiniMap::SetZoom)
        .method("ZoomIn", &MiniMap::ZoomIn)
        .method("ZoomOut", &MiniMap::ZoomOut);
    // Bound as a getter and setter pair, not as a plain field, because SetZoom also clamps and
    // saves.
    engine::propertyField(t, "zoom", &MiniMap::zoom, &MiniMap::SetZoom);
}

void MiniMap::onCreate() {
    const float saved = world().prefs().getFloat(kZoomKey);
    // An absent key reads 0: the player has not zoomed yet.
    zoom_ = std::clamp(saved > 0 && std::isfinite(saved) ? saved : defaultZoom, minZoom, std::max(minZoom, maxZoom));
    follow();
}

void MiniMap::onLateUpdate() { follow(); }

void MiniMap::follow() {
    // Without a target the last center and heading stay, so the map holds still.
    if (engine::SceneObject* t = target.get()) {
        center = t->position();
        heading = t->eulerAngles().y;
    }
}

void MiniMap::SetTarget(engine::Ref<engine::SceneObject> newTarget) {
    target = std::move(newTarget);
    follow();
}

void MiniMap::SetZoom(float zoom) {
    if (!std::isfinite(zoom) || zoom <= 0) return;
    // std::clamp needs its upper bound not to be below the lower one, hence the inner max: with
    // minZoom 2 and maxZoom 1 the zoom becomes 2.
    zoom_ = std::clamp(zoom, minZoom, std::max(minZoom, maxZoom));
    world().prefs().setFloat(kZoomKey, zoom_);
}

void MiniMap::AddMarker(engine::Ref<engine::SceneObject> object, engine::Color color, std::string icon) {
    if (!object) return;
    // An object has one marker at most through this method; adding it again changes the colour and
    // icon in place.
    for (MiniMapMarker& m : markers)
        if (m.object == object) {
            m.color = color;
            m.icon = std::move(icon);
            return;
        }
    markers.push_back(MiniMapMarker{std::move(object), color, std::move(icon)});
}

void MiniMap::RemoveMarker(const engine::SceneObject& object) {
    std::erase_if(markers, [&](const MiniMapMarker& m) { return m.object.get() == &object; });
}

Vec2 MiniMap::mapPoint(const Vec3& world) const {
    // Zooming in shrinks the radius shown. With worldRadius 100, zoom 2 and heading 90, a point 10
    // along +x from the center is turned to (0, 10) and divided by 50, giving (0, 0.2), which is
    // straight up.
    const float radius = worldRadius / std::max(zoom_, 1e-3f);
    Vec2 d{world.x - center.x, world.z - center.z};
    if (rotateWithTarget) {
        // Turn the world so that the heading points up the map.
        const float a = glm::radians(heading);
        const float c = std::cos(a), s = std::sin(a);
        d = {c * d.x - s * d.y, s * d.x + c * d.y};
    }
    return d / std::max(radius, 1e-3f);
}

std::vector<MapBlip> MiniMap::blips() const {
    std::vector<MapBlip> out;
    for (const MiniMapMarker& m : markers) {
        const engine::SceneObject* o = m.object.get();
        if (!o || !o->activeInHierarchy()) continue;
        MapBlip b;
        // Points into `markers`, so a blip must not be used after that vector has changed.
        b.marker = &m;
        b.at = mapPoint(o->position());
        // Beyond the rim only the direction is kept: (3, 4) has length 5 and becomes (0.6, 0.8).
        if (const float len = glm::length(b.at); len > 1) {
            b.at /= len;
            b.atEdge = true;
        }
        out.push_back(b);
    }
    std::stable_sort(out.begin(), out.end(), [](const MapBlip& a, const MapBlip& b) {
        return glm::dot(a.at, a.at) < glm::dot(b.at, b.at);
    });
    return out;
}

void registerMiniMapTypes(engine::TypeRegistry& registry) { engine::registerType<MiniMap>(registry, "MiniMap"); }

} // namespace minimap

namespace engine {

Value Codec<minimap::MiniMapMarker>::read(const minimap::MiniMapMarker& m) {
    const SceneObject* o = m.object.get();
    return Value::of(Json{{"object", o ? Json(o->name()) : Json(nullptr)},
                          {"color", Json::array({m.color.r, m.color.g, m.color.b, m.color.a})},
                          {"icon", m.icon}});
}

void Codec<minimap::MiniMapMarker>::write(minimap::MiniMapMarker& m, const Json& j, const RefResolver& r) {
    if (!j.is_object()) throw DataError("expected a marker {\"object\", \"color\", \"icon\"}, got " + describeJson(j));
    for (const auto& [key, value] : j.items())
        if (key != "object" && key != "color" && key != "icon") throw DataError("unknown marker key \"" + key + "\"");
    // Filled separately and moved over at the end, so a throw leaves `m` as it was. A key that is
    // absent takes the default of a new marker, not the old value.
    minimap::MiniMapMarker out;
    if (auto it = j.find("object"); it != j.end()) Codec<Ref<SceneObject>>::write(out.object, *it, r);
    if (auto it = j.find("color"); it != j.end()) out.color = parseColor(*it);
    if (auto it = j.find("icon"); it != j.end()) Codec<std::string>::write(out.icon, *it, r);
    m = std::move(out);
}

} // namespace engine
