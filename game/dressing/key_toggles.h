#pragma once
// Car parts switched by a key: releasing the key flips the part. Each script reads its key
// itself, so H switches the headlight meshes and the headlamps, P the sound and the flasher.
#include "platform/engine/engine.h"
#include "platform/render/render.h"
#include "platform/engine/reflect.h"

namespace game {

// The mesh of a lamp (brake light on Space, fog light on F, headlight on H).
template <const char* Key>
class MeshToggle : public engine::Component {
public:
    engine::Ref<engine::Renderer> myLight;

    void onStart() override { myLight = getComponent<engine::Renderer>(); }
    void onUpdate() override {
        const engine::Input& input = world().input();
        if (input.anyKeyUp() && input.getKeyUp(Key) && myLight) myLight->setEnabled(!myLight->enabled());
    }
    template <class T> static void bind(engine::TypeBuilder<T>& t) { t.field("myLight", &MeshToggle::myLight); }
};

inline constexpr char kBrakeLightKey[] = "space";
inline constexpr char kFogLightKey[] = "f";
inline constexpr char kHeadlightKey[] = "h";
inline constexpr char kSoundKey[] = "p";

class EnableBreaklight : public MeshToggle<kBrakeLightKey> {};
class EnableFoglight : public MeshToggle<kFogLightKey> {};
class EnableHeadlight : public MeshToggle<kHeadlightKey> {};

class EnableHeadlamp : public engine::Component {
public:
    engine::Ref<engine::Light> myLight;

    void onStart() override;
    void onUpdate() override;
    static void bind(engine::TypeBuilder<EnableHeadlamp>& t) { t.field("myLight", &EnableHeadlamp::myLight); }
};

class EnableSound : public engine::Component {
public:
    engine::Ref<engine::AudioSource> pSound;

    void onStart() override;
    void onUpdate() override;
    static void bind(engine::TypeBuilder<EnableSound>& t) { t.field("pSound", &EnableSound::pSound); }
};

// A door with the model's "OpenDoor" and "CloseDoor" states: O opens, C closes.
class DoorLeft : public engine::Component {
public:
    engine::Ref<engine::Animator> Mydoor;

    void onStart() override;
    void onUpdate() override;
    static void bind(engine::TypeBuilder<DoorLeft>& t) { t.field("Mydoor", &DoorLeft::Mydoor); }
};

} // namespace game
