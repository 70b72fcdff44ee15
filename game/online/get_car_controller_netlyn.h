#pragma once
// GetCarControllerNetlyn: the set-up script of every networked car. The owner sends the saved
// looks to every copy of its car as remote calls (again whenever a player enters), and every
// copy paints its own materials from them; it also sets the plate, points the minimap at the
// own car, turns remote badges to the camera, and carries the police siren and the rockets.
#include "platform/engine/engine.h"
#include "platform/network/network_service.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"

#include <memory>
#include <vector>

namespace minimap {
class MiniMap;
}
namespace vehicle {
class CarController;
}

namespace game {

// The wheel rim material slot that CarWhellColorRPC paints for a car, or -1 for none.
int wheelMaterialSlot(int carIndex);

class GetCarControllerNetlyn : public engine::Component, public network::NetworkCallbacks {
public:
    engine::Ref<engine::TextMesh3D> plakam;
    engine::Ref<vehicle::CarController> targetVehicle;
    engine::Ref<engine::SceneObject> bulletspawnpos;
    engine::Ref<engine::SceneObject> klonlar;
    engine::Ref<engine::Button> BulletCreator;
    std::vector<engine::Color> AllColor;
    std::vector<std::shared_ptr<engine::Texture>> CarBodyTexture;
    std::vector<std::shared_ptr<engine::Texture>> NeonColor;
    std::vector<std::shared_ptr<engine::SpriteSet>> AvatarSprite;
    engine::Ref<minimap::MiniMap> miniMap;
    engine::Ref<engine::Button> SirenButtonMulti;
    engine::Ref<engine::SceneObject> Sirenler;
    int indexsiren = 0;

    // Remote calls: the wire vocabulary of a car's looks.
    void CaliperColorRPC(int sayi);
    void CarBodyColorRPC(int sayi);
    void CarGlassColorRPC(int sayi);
    void CarNeonColorRPC(int sayi);
    void SuspansiyonOnline(float front_distance, float rear_distance);
    void CarWhellColorRPC(int sayi, int carindex);
    void CarAvatarRPC(int sayi);
    void SirenCalistir(int deger);

    // Buttons.
    void ShootingCar();
    void PoliceCarSiren();
    void PoliceSirenConnect();

    void OnPlayerEnteredRoom(const network::PlayerInfo& newPlayer) override;
    void onStart() override;
    void onFixedStep() override;
    static void bind(engine::TypeBuilder<GetCarControllerNetlyn>& t);

private:
    network::NetworkView* view() const { return object().getComponent<network::NetworkView>(); }
    bool mine() const;
    void sendLooks();
    void sendAvatar();
    void followWithMiniMap();
    void wireButtons();
    void turnBadgeToCamera();
    engine::TextMesh3D* badge();
    template <class Marker> std::vector<engine::Renderer*> partRenderers();
};

// Removes a rocket for everyone once its lifetime is over; only the owner's copy acts.
class DestroyBullet : public engine::Component {
public:
    float destroytime = 3;

    void onStart() override { invoke("DestroyObjecs", destroytime); }
    void DestroyObjecs();
    static void bind(engine::TypeBuilder<DestroyBullet>& t);
};

} // namespace game
