/*
 * Dresses a networked car and keeps its copies alike on all clients. The owner's copy reads saved
 * choices from the prefs and sends them as remote calls carrying small numbers; a receiving copy
 * looks the number up in its own tables and paints the parts it finds by marker component. onStart
 * and onFixedStep both split on mine(): a remote copy only shows its owner's name and badge, while
 * the own car sends looks, drives the minimap and watches the rocket count. The call names used in
 * sendLooks and sendAvatar are the ones registered in bind, so a rename has to touch both places.
 */
#include "game/online/get_car_controller_netlyn.h"

#include "game/cars/car_table.h"
#include "game/menu/car_customizer_markers.h"
#include "game/online/online_names.h"
#include "game/profile/profile_keys.h"
#include "platform/minimap/minimap.h"
#include "platform/physics/rigidbody.h"
#include "platform/vehicle/vehicle.h"

namespace game {

namespace {
constexpr float kSteeringAssist = 0.7f;

// An index outside the table gives nullptr, and the painting methods then leave the car as it is.
// With three entries, 2 finds the last one while 3 and -1 find nothing. The pointer leads into the
// vector, so use it before the table changes.
template <class T> const T* entry(const std::vector<T>& table, int i) {
    return i >= 0 && size_t(i) < table.size() ? &table[size_t(i)] : nullptr;
}
} // namespace

// Rim material order differs from model to model, hence a hand-kept table: car 4 gives slot 1, car
// 7 gives slot 2. A new car without a case here falls to -1, and sendLooks then sends no wheel
// colour for it.
int wheelMaterialSlot(int carIndex) {
    switch (carIndex) {
    case 0: case 1: case 4: case 5: case 10: return 1;
    case 2: case 3: case 6: case 8: case 11: case 14: case 15: return 0;
    case 7: case 9: case 13: return 2;
    default: return -1; // 12 sends no looks at all, 16 no wheel colour
    }
}

// A car without a NetworkView counts as not mine, so it takes the remote path in onStart and gets
// an empty plate.
bool GetCarControllerNetlyn::mine() const {
    auto* v = view();
    return v && v->isMine();
}

// Parts without a renderer are dropped, so the result may be empty even when markers exist;
// callers test for that before using front().
template <class Marker> std::vector<engine::Renderer*> GetCarControllerNetlyn::partRenderers() {
    std::vector<engine::Renderer*> out;
    for (Marker* part : object().getComponentsInChildren<Marker>())
        if (auto* r = part->object().template getComponent<engine::Renderer>()) out.push_back(r);
    return out;
}

// Looked up afresh on each call and null when the marker or its text mesh is missing, so callers
// have to check.
engine::TextMesh3D* GetCarControllerNetlyn::badge() {
    auto* marker = object().getComponentInChildren<CarCustomize_Avatar>(true);
    return marker ? marker->object().getComponent<engine::TextMesh3D>() : nullptr;
}

// ---- start-up

void GetCarControllerNetlyn::onStart() {
    plakam = object().getComponentInChildren<engine::TextMesh3D>();
    if (!mine()) {
        if (auto* plate = plakam.get()) plate->text = view() ? view()->ownerNickname() : "";
        // A remote copy is placed by its owner's stream, not by this client's physics.
        if (auto* car = object().getComponent<vehicle::CarController>()) {
            if (auto* body = car->body()) body->isKinematic = true;
            // Its tank is its owner's business: burning or saving it here would spend this
            // player's own saved fuel (one shared value), and overwrite what he bought.
            car->fuelConsumption = false;
            car->cancelInvoke("SaveFuelCapacty");
        }
        // Leaving here means a remote copy sends nothing and keeps targetVehicle and miniMap as
        // they were.
        return;
    }
    auto& prefs = world().prefs();
    sendLooks();
    sendAvatar();
    followWithMiniMap();
    if (auto* plate = plakam.get()) plate->text = prefs.getString(keys::userName);
    // The ramp maker rides switched off on every copy, so only the own car drops ramps.
    for (engine::Component* c : object().getComponentsInChildren<engine::Component>(true))
        if (c->type().name == "RampCreateGame") c->setEnabled(true);
    wireButtons();
    targetVehicle = object().getComponent<vehicle::CarController>();
    if (auto* car = targetVehicle.get()) {
        // The own car has its consumption switched off too, but its "SaveFuelCapacty" call is left
        // alone; only remote copies cancel that.
        car->fuelConsumption = false;
        car->steerHelperLinearVelocityStrength = kSteeringAssist;
        car->steerHelperAngularVelocityStrength = kSteeringAssist;
    }
}

// The keys are built from the current car's number, so each car has its own saved set of looks.
// The values go out as plain numbers and mean something only against the receiver's tables, which
// therefore need the same order on all clients.
void GetCarControllerNetlyn::sendLooks() {
    auto& prefs = world().prefs();
    const int car = prefs.getInt(keys::currentCar);
    // Tested before the first call, so a police car sends none of these looks; sendAvatar still
    // runs for it.
    if (car == kPoliceCar) return;
    network::NetworkView* v = view();
    if (!v) return;
    auto all = network::RpcTarget::All;
    v->rpc("CaliperColorRPC", all, false, {prefs.getInt(keys::arabaCaliper(car))});
    v->rpc("CarBodyColorRPC", all, false, {prefs.getInt(keys::araba(car))});
    v->rpc("CarGlassColorRPC", all, false, {prefs.getInt(keys::arabaCam(car))});
    v->rpc("CarNeonColorRPC", all, false, {prefs.getInt(keys::arabaNeon(car))});
    v->rpc("SuspansiyonOnline", all, false, {prefs.getFloat(keys::frontSuspension(car)), prefs.getFloat(keys::rearSuspension(car))});
    // The slot is worked out by the sender and travels with the colour, so the receiver need not
    // know which car this is. Car 7 sends its colour and 2; a result of -1 skips the call.
    if (const int slot = wheelMaterialSlot(car); slot >= 0)
        v->rpc("CarWhellColorRPC", all, false, {prefs.getInt(keys::arabaTekerlek(car)), slot});
}

void GetCarControllerNetlyn::sendAvatar() {
    if (auto* v = view()) v->rpc("CarAvatarRPC", network::RpcTarget::All, false, {world().prefs().getInt(keys::selectedAvatar)});
    // A player never sees the badge of his own car.
    if (auto* b = badge()) b->setEnabled(false);
}

// Called only for the own car. If no object carries the tag, miniMap becomes null and the map is
// left alone.
void GetCarControllerNetlyn::followWithMiniMap() {
    engine::SceneObject* tagged = world().findWithTag(online::kMiniMapTag);
    miniMap = tagged ? tagged->getComponent<minimap::MiniMap>() : nullptr;
    if (auto* map = miniMap.get()) map->SetTarget(&object());
}

void GetCarControllerNetlyn::OnPlayerEnteredRoom(const network::PlayerInfo&) {
    // This callback also reaches the copies of other players' cars. Without the check, this client
    // would send its own saved looks for cars it does not own.
    if (!mine()) return;
    PoliceSirenConnect();
    sendLooks();
    sendAvatar();
    followWithMiniMap();
}

// ---- painting a copy

void GetCarControllerNetlyn::CaliperColorRPC(int sayi) {
    // Calipers, glass and wheels share the AllColor table, so reordering it changes all three.
    const engine::Color* c = entry(AllColor, sayi);
    if (!c) return;
    // All caliper renderers are painted, whereas body, glass and neon touch only the first part
    // found.
    for (engine::Renderer* r : partRenderers<CarCustomize_Caliper>())
        if (auto m = r->material()) m->color = *c;
}

void GetCarControllerNetlyn::CarBodyColorRPC(int sayi) {
    const auto* texture = entry(CarBodyTexture, sayi);
    if (!texture) return;
    auto parts = partRenderers<CarCustomizer>();
    if (!parts.empty())
        if (auto m = parts.front()->material()) m->mainTexture = *texture;
}

void GetCarControllerNetlyn::CarGlassColorRPC(int sayi) {
    const engine::Color* c = entry(AllColor, sayi);
    if (!c) return;
    auto parts = partRenderers<CarCustomizer_Glass>();
    if (!parts.empty())
        if (auto m = parts.front()->material()) m->color = *c;
}

// The number picks a texture from NeonColor, not a colour from AllColor, and it is set as the
// "_ShadowTex" property instead of the main texture.
void GetCarControllerNetlyn::CarNeonColorRPC(int sayi) {
    const auto* texture = entry(NeonColor, sayi);
    if (!texture) return;
    auto parts = partRenderers<CarCustomizer_Neon>();
    // material() is this projector's private copy, so other cars keep their own neon.
    if (!parts.empty())
        if (auto m = parts.front()->material()) m->textures["_ShadowTex"] = *texture;
}

void GetCarControllerNetlyn::SuspansiyonOnline(float front_distance, float rear_distance) {
    auto* car = object().getComponent<vehicle::CarController>();
    if (!car) return;
    car->SetFrontSuspensionsDistance(front_distance);
    car->SetRearSuspensionsDistance(rear_distance);
}

// Despite its name, carindex is a material slot, the result of wheelMaterialSlot on the sender,
// and not a car number.
void GetCarControllerNetlyn::CarWhellColorRPC(int sayi, int carindex) {
    const engine::Color* c = entry(AllColor, sayi);
    if (!c || carindex < 0) return;
    for (engine::Renderer* r : partRenderers<CArCustomizer_Whell>()) {
        const auto& slots = r->materials();
        // Wheels may have fewer materials than the slot asks for: with two materials, slot 2 skips
        // that wheel and the loop goes on to the next.
        if (size_t(carindex) < slots.size() && slots[size_t(carindex)]) slots[size_t(carindex)]->color = *c;
    }
}

void GetCarControllerNetlyn::CarAvatarRPC(int sayi) {
    const auto* set = entry(AvatarSprite, sayi);
    if (!set) return;
    if (auto* b = badge()) b->spriteAsset = *set;
}

// ---- per step

void GetCarControllerNetlyn::onFixedStep() {
    if (!mine()) {
        turnBadgeToCamera();
        return;
    }
    // Read again on each step, so the button follows the saved count without being told of a
    // change. At zero it still shows "0" but cannot be pressed.
    const int rockets = world().prefs().getInt(keys::rocketGame);
    if (auto* button = BulletCreator.get()) {
        button->interactable = rockets > 0;
        if (auto* label = button->object().getComponentInChildren<engine::Text>(true)) label->text = std::to_string(rockets);
    }
}

void GetCarControllerNetlyn::turnBadgeToCamera() {
    engine::SceneObject* camera = vehicle::mainCameraOf(world());
    engine::TextMesh3D* b = badge();
    // With no active camera the badge keeps its last rotation.
    if (!camera || !b || !camera->activeInHierarchy()) return;
    engine::SceneObject& o = b->object();
    o.lookAt(camera->position());
    engine::Vec3 e = o.eulerAngles();
    // lookAt turns the forward side to the camera, but the text reads from the other side, so half
    // a turn is added: a yaw of 30 becomes 210. Since lookAt sets the rotation anew each step, the
    // half turns do not add up.
    o.setEulerAngles({e.x, e.y + 180, e.z});
}

void GetCarControllerNetlyn::bind(engine::TypeBuilder<GetCarControllerNetlyn>& t) {
    t.field("plakam", &GetCarControllerNetlyn::plakam)
        .field("targetVehicle", &GetCarControllerNetlyn::targetVehicle)
        .field("bulletspawnpos", &GetCarControllerNetlyn::bulletspawnpos)
        .field("klonlar", &GetCarControllerNetlyn::klonlar)
        .field("BulletCreator", &GetCarControllerNetlyn::BulletCreator)
        .field("AllColor", &GetCarControllerNetlyn::AllColor)
        .field("CarBodyTexture", &GetCarControllerNetlyn::CarBodyTexture)
        .field("NeonColor", &GetCarControllerNetlyn::NeonColor)
        .field("AvatarSprite", &GetCarControllerNetlyn::AvatarSprite)
        .field("miniMap", &GetCarControllerNetlyn::miniMap)
        .field("SirenButtonMulti", &GetCarControllerNetlyn::SirenButtonMulti)
        .field("Sirenler", &GetCarControllerNetlyn::Sirenler)
        .field("indexsiren", &GetCarControllerNetlyn::indexsiren)
        .method("CaliperColorRPC", &GetCarControllerNetlyn::CaliperColorRPC)
        .method("CarBodyColorRPC", &GetCarControllerNetlyn::CarBodyColorRPC)
        .method("CarGlassColorRPC", &GetCarControllerNetlyn::CarGlassColorRPC)
        .method("CarNeonColorRPC", &GetCarControllerNetlyn::CarNeonColorRPC)
        .method("SuspansiyonOnline", &GetCarControllerNetlyn::SuspansiyonOnline)
        .method("CarWhellColorRPC", &GetCarControllerNetlyn::CarWhellColorRPC)
        .method("CarAvatarRPC", &GetCarControllerNetlyn::CarAvatarRPC)
        .method("SirenCalistir", &GetCarControllerNetlyn::SirenCalistir)
        .method("ShootingCar", &GetCarControllerNetlyn::ShootingCar)
        .method("PoliceCarSiren", &GetCarControllerNetlyn::PoliceCarSiren)
        .method("PoliceSirenConnect", &GetCarControllerNetlyn::PoliceSirenConnect);
}

} // namespace game
