#pragma once
// MiniMap: a small top-down map centred on one scene object (the player's car), with markers
// for other objects. It keeps what a renderer needs to draw it: the centre and heading of the
// followed object after every frame, the zoom, and where each marker falls on the map. The
// zoom is the player's choice and lives in the ProfileStore under its own key, so it is the
// same in every scene and after a relaunch.
//
// Map coordinates: (0, 0) is the centre, the map's edge is at distance 1; +y is up on the map,
// which is the followed object's heading when rotateWithTarget is on and world +Z otherwise.
#include "platform/engine/engine.h"
#include "platform/engine/reflect.h"

#include <optional>
#include <string>
#include <vector>

namespace minimap {

inline constexpr const char* kZoomKey = "MiniMapZoom";

struct MiniMapMarker {
    engine::Ref<engine::SceneObject> object;
    engine::Color color = engine::Color::white();
    std::string icon; // a sprite name for the renderer ("icon/fuel/0"); empty draws a dot
};

// A marker as the renderer draws it this frame.
struct MapBlip {
    engine::Vec2 at{0};   // map coordinates, kept inside the edge
    bool atEdge = false;  // the object is beyond the edge; `at` is its direction on the rim
    const MiniMapMarker* marker = nullptr;
};

class MiniMap : public engine::Component {
public:
    engine::Ref<engine::SceneObject> target; // the followed object
    bool rotateWithTarget = true;
    float worldRadius = 120; // world units from the centre to the edge at zoom 1
    float defaultZoom = 1;   // while the player has not chosen one
    float minZoom = 0.5f, maxZoom = 4;
    float zoomStep = 1.5f;   // factor of one ZoomIn / ZoomOut
    std::vector<MiniMapMarker> markers;

    // ---- readings, refreshed after every frame
    engine::Vec3 center{0};
    float heading = 0; // degrees about the vertical axis, 0 to 360

    void SetTarget(engine::Ref<engine::SceneObject> newTarget);
    float zoom() const { return zoom_; }
    // Clamped to minZoom..maxZoom and saved.
    void SetZoom(float zoom);
    void ZoomIn() { SetZoom(zoom_ * zoomStep); }
    void ZoomOut() { SetZoom(zoom_ / zoomStep); }
    void AddMarker(engine::Ref<engine::SceneObject> object, engine::Color color, std::string icon = {});
    void RemoveMarker(const engine::SceneObject& object);

    // Where a world point falls on the map, as of the last frame; beyond 1 is off the map.
    engine::Vec2 mapPoint(const engine::Vec3& world) const;
    // The markers whose objects still exist and are active, nearest the centre first.
    std::vector<MapBlip> blips() const;

    static void bind(engine::TypeBuilder<MiniMap>& t);
    void onCreate() override;
    void onLateUpdate() override;

private:
    void follow();
    float zoom_ = 1;
};

// Registers MiniMap.
void registerMiniMapTypes(engine::TypeRegistry& registry);

} // namespace minimap

namespace engine {
// {"object": {"ref": id} or null, "color": colour, "icon": "name"}; color and icon optional.
template <> struct Codec<minimap::MiniMapMarker> {
    static constexpr ParamKind kind = ParamKind::Other;
    static std::string name() { return "map marker"; }
    static Value read(const minimap::MiniMapMarker& m);
    static void write(minimap::MiniMapMarker& m, const Json& j, const RefResolver& r);
};
} // namespace engine
