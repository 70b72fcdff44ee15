/*
 * Enters the dressing components into the type registry, each under a string equal to its class
 * name.
 */
#include "game/dressing/dressing.h"

#include "game/dressing/blinkers.h"
#include "game/dressing/car_script.h"
#include "game/dressing/key_toggles.h"
#include "game/dressing/material_overrides.h"
#include "game/dressing/neon_golge.h"
#include "game/dressing/props.h"
#include "game/dressing/screen_reducers.h"
#include "game/dressing/utility_scripts.h"

namespace game {

void registerDressingTypes(engine::TypeRegistry& registry) {
    using engine::registerType;
    // The string is a separate literal, not derived from the class, so renaming a class leaves the
    // registered name as it was. Spellings such as "androidoptimizationn" must therefore be kept
    // exactly wherever the name is looked up.
    registerType<EnableBreaklight>(registry, "EnableBreaklight");
    registerType<EnableFoglight>(registry, "EnableFoglight");
    registerType<EnableHeadlight>(registry, "EnableHeadlight");
    registerType<EnableHeadlamp>(registry, "EnableHeadlamp");
    registerType<EnableSound>(registry, "EnableSound");
    registerType<DoorLeft>(registry, "DoorLeft");
    registerType<EnableLights>(registry, "EnableLights");
    registerType<EnableMarker>(registry, "EnableMarker");
    registerType<EnableScript>(registry, "EnableScript");
    registerType<EnableScriptLeft>(registry, "EnableScriptLeft");
    registerType<EnableScriptRight>(registry, "EnableScriptRight");
    registerType<NeonGolge>(registry, "NeonGolge");

    registerType<CurbColor>(registry, "CurbColor");
    registerType<InstancedUVOffset>(registry, "InstancedUVOffset");
    registerType<SidewalkUV>(registry, "SidewalkUV");
    registerType<SortOrder>(registry, "SortOrder");

    registerType<Windturbine>(registry, "Windturbine");
    registerType<ThinMobsterAutoRotate>(registry, "ThinMobsterAutoRotate");
    registerType<colorChange>(registry, "colorChange");
    registerType<skinnedCollider>(registry, "skinnedCollider");
    registerType<Fakeshadowing>(registry, "Fakeshadowing");
    // This type and tavikreis share the base ScreenReducer<5, 8> but are distinct classes, so each
    // gets its own entry. The base's bind is a template on the derived type, which lets one
    // definition serve all three reducers.
    registerType<androidoptimizationn>(registry, "androidoptimizationn");
    registerType<tavikreis>(registry, "tavikreis");
    registerType<iosoptimizationn>(registry, "iosoptimizationn");
    // hareket, TryDeneme and SilCodeTavik declare no bind of their own, having no fields to
    // expose.
    registerType<hareket>(registry, "hareket");
    registerType<TryDeneme>(registry, "TryDeneme");
    registerType<SilCodeTavik>(registry, "SilCodeTavik");
    registerType<TavikTesterReisUsahumm>(registry, "TavikTesterReisUsahumm");
    registerType<CarScript>(registry, "CarScript");
}

} // namespace game
