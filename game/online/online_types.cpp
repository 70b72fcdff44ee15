/*
 * Makes the online scripts known to the engine's type registry and hands the network layer the
 * table of remote calls and templates it checks traffic against. Both happen in one call, so the
 * scripts and the wire rules that name them are set up together.
 */
#include "game/online/online_types.h"

#include "game/online/get_car_controller_netlyn.h"
#include "game/online/lobby_main_panel.h"
#include "game/online/online_pickups.h"
#include "game/online/online_vocabulary.h"
#include "game/online/online_ramps.h"
#include "game/online/rocket_impact.h"
#include "game/online/room_browser.h"
#include "game/online/room_chat.h"
#include "game/online/room_scene.h"
#include "game/online/service_points.h"
#include "game/online/speed_gate.h"
#include "platform/engine/reflect.h"

namespace game {

void registerOnlineTypes(engine::TypeRegistry& registry) {
    // Each online script needs its own line here. The types whose methods are called remotely,
    // such as Chat_Tavik and PickUPGameNetlyn, also appear by name in the vocabulary, so renaming
    // one means changing both.
    ENGINE_REGISTER_TYPE(registry, LobbyMainPanel);
    ENGINE_REGISTER_TYPE(registry, LobbyTopPanel);
    ENGINE_REGISTER_TYPE(registry, RoomListEntry);
    ENGINE_REGISTER_TYPE(registry, PlayerListEntry);
    ENGINE_REGISTER_TYPE(registry, RoomCarSpawn);
    ENGINE_REGISTER_TYPE(registry, GameNetlynController);
    ENGINE_REGISTER_TYPE(registry, CubeMove);
    ENGINE_REGISTER_TYPE(registry, GetCarControllerNetlyn);
    ENGINE_REGISTER_TYPE(registry, DestroyBullet);
    ENGINE_REGISTER_TYPE(registry, RocketImpact);
    ENGINE_REGISTER_TYPE(registry, Chat_Tavik);
    ENGINE_REGISTER_TYPE(registry, VKX_NetlynUIChatLine);
    ENGINE_REGISTER_TYPE(registry, VKX_NetlynManager);
    ENGINE_REGISTER_TYPE(registry, VKX_NetlynUIRoom);
    ENGINE_REGISTER_TYPE(registry, MultiplayerLobby);
    ENGINE_REGISTER_TYPE(registry, SpawnerObject);
    ENGINE_REGISTER_TYPE(registry, RepiarCarNetlyn);
    ENGINE_REGISTER_TYPE(registry, VKX_RepairStation);
    ENGINE_REGISTER_TYPE(registry, VKX_FuelStation);
    ENGINE_REGISTER_TYPE(registry, ObjectPickup);
    ENGINE_REGISTER_TYPE(registry, PickUPGameNetlyn);
    ENGINE_REGISTER_TYPE(registry, NetlynPickUp);
    ENGINE_REGISTER_TYPE(registry, Money_Gold_Text_Netlyn);
    ENGINE_REGISTER_TYPE(registry, DestroyOnline);
    ENGINE_REGISTER_TYPE(registry, SpeedTestNetlyn);
    ENGINE_REGISTER_TYPE(registry, RampCreateGame);
    ENGINE_REGISTER_TYPE(registry, DestroyRamp);
    // CarController is in this table too but is not registered above; it belongs to the vehicle
    // types, which have to be in the registry beforehand.
    network::setGameVocabulary(online::vocabulary());
}

} // namespace game
