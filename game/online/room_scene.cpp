/*
 * Gives the player a networked car in the room, keeps the room HUD current and decides what
 * follows a lost connection. The car spawn first clears any car the player still had, and runs
 * both at scene start and after a join that left the player without one. After a loss, a routine
 * keeps trying to rejoin and ends either back in the room or in the lobby scene. The flags
 * leaving_ and rejoining_ tell an intended disconnect or a running retry from a fresh loss, so
 * they must be set before the network call they cover.
 */
#include "game/online/room_scene.h"

#include "game/online/online_names.h"
#include "game/profile/profile_keys.h"
#include "platform/network/network_service.h"
#include "platform/vehicle/vehicle.h"

#include <algorithm>

namespace game {

namespace {
constexpr double kPlayerListPeriod = 3;
constexpr double kLeaveDelay = 2;
constexpr double kRetryWait = 0.2;
constexpr double kLeastTry = 5;
} // namespace

void RoomCarSpawn::OnJoinedRoom() {
    // After a rejoin that kept the car, its view still belongs to this player and nothing is
    // spawned. No car, no view or a view owned by someone else runs the whole spawn again.
    auto* own = vehicle::settingsOf(world()).playerVehicle.get();
    auto* view = own ? own->object().getComponentInChildren<network::NetworkView>(true) : nullptr;
    if (!view || !view->isMine()) onStart();
}

void RoomCarSpawn::onStart() {
    auto& net = network::netOf(world());
    auto& settings = vehicle::settingsOf(world());
    // Each player owns at most one car: one left from before goes first, also one whose copy a
    // reload of this scene swept away.
    if (auto* old = settings.playerVehicle.get()) {
        // When the network side does not take the removal, the object is destroyed locally. The
        // settings let go of it at once, because the returns below may leave the player without a
        // new car.
        if (!net.destroy(old->object())) world().destroy(old->object());
        settings.deregisterPlayerVehicle();
    }
    net.destroyOwnObjects(online::kCarTemplatePrefix);
    if (spawnPoint.empty()) {
        world().log().write("RoomCarSpawn: no spawn points");
        return;
    }
    // The draw must come out the same on every device, whatever each world drew before: it is
    // made from the room's name, and the seat turns it, so players who spawn together start at
    // different points (as long as there are enough of them).
    const int n = int(spawnPoint.size());
    uint32_t draw = 2166136261u; // FNV-1a: the same on every platform
    // The bytes are read as unsigned, so a name with characters beyond ASCII hashes alike whether
    // or not plain char is signed. The 32-bit product is meant to wrap.
    if (net.room())
        for (const unsigned char c : net.room()->name) draw = (draw ^ c) * 16777619u;
    // The remainder is taken before the cast to int, so it cannot turn negative, and max keeps a
    // number below 1 at offset 0. With 4 points and a remainder of 3, player 1 gets index 3,
    // player 2 gets (3 + 1) % 4 = 0, and player 5 is back at 3.
    const int index = (int(draw % uint32_t(n)) + std::max(net.localNumber() - 1, 0)) % n;
    engine::SceneObject* point = spawnPoint[size_t(index)].get();
    if (!point) return;
    const std::string path = online::networkedCarPath(world().prefs().getInt(keys::currentCar));
    engine::SceneObject* car = net.instantiate(path, point->position(), engine::quatFromEulerDegrees(point->localEulerAngles()));
    if (!car) return;
    if (auto* controller = car->getComponent<vehicle::CarController>()) settings.registerPlayerVehicle(*controller, true);
    if (auto* camera = settings.playerCamera.get(); camera && camera->isActiveAndEnabled()) {
        camera->SetTarget(car);
        camera->snapToTarget();
    }
}

void GameNetlynController::onStart() {
    invokeRepeating("UpdatePlayerList", kPlayerListPeriod, kPlayerListPeriod);
    // The room may already be joined when this scene starts, so the handler is called by hand to
    // pick up the room's data.
    OnJoinedRoom();
}

void GameNetlynController::OnJoinedRoom() {
    // Remembered while the room is at hand, because TakeSeatBack needs it after the connection is
    // gone.
    if (const auto& room = network::netOf(world()).room()) ttlMs_ = room->ttlMs;
}

void GameNetlynController::OnDisconnected(const std::string&) {
    // A goodbye said on purpose (the way home) leaves no seat behind.
    if (leaving_ || rejoining_ || network::netOf(world()).seatToTakeBack().empty()) return;
    // A further disconnect during the retries does not get here, so only one routine runs at a
    // time; its own loop deals with that loss.
    startRoutine(TakeSeatBack());
}

// A refusal counts only during a rejoin. The routine sees it on its next pass and gives up.
void GameNetlynController::OnJoinRoomFailed(int, const std::string&) { refused_ = rejoining_; }

engine::Routine GameNetlynController::TakeSeatBack() {
    auto& net = network::netOf(world());
    rejoining_ = true;
    refused_ = false;
    // A room that keeps no seat may not have noticed the loss yet: a few seconds to try in.
    const double giveUpAt = world().time().unscaledTime() + std::max(ttlMs_ / 1000.0, kLeastTry);
    while (!net.inRoom()) {
        if (refused_ || world().time().unscaledTime() > giveUpAt) break;
        // A new attempt starts only from the disconnected state; while one is under way the loop
        // just waits. An attempt that cannot even start ends the loop.
        if (net.clientState() == network::ClientState::Disconnected && !net.reconnectAndRejoin()) break;
        co_await engine::seconds(kRetryWait);
    }
    // Cleared whatever the outcome, so a later loss can start the routine again.
    rejoining_ = false;
    if (net.inRoom()) world().log().write("Back in the room");
    else backToLobby();
}

void GameNetlynController::backToLobby() {
    world().log().write("The room's seat is gone; back to the lobby");
    auto& net = network::netOf(world());
    // Set before disconnect, so that OnDisconnected does not take this goodbye for a loss and
    // start another rejoin.
    leaving_ = true;
    if (net.clientState() != network::ClientState::Disconnected) net.disconnect();
    world().loadScene(std::string(online::kLobbyScene));
}

void GameNetlynController::UpdatePlayerList() {
    std::string lines;
    for (const network::PlayerInfo& p : network::netOf(world()).playerList()) lines += p.nickname + "\n";
    if (auto* t = PlayerList.get()) t->text = lines;
}

void GameNetlynController::onUpdate() {
    if (auto* t = ConnectionStatusText.get()) t->text = connectionStatusMessage + network::netOf(world()).clientStateName();
}

void GameNetlynController::ReturnHomeMultiplayer() {
    if (!LoadingScene.empty())
        if (auto* screen = LoadingScene[size_t(world().random().index(int(LoadingScene.size())))].get()) screen->setActive(true);
    // The delay leaves the loading screen up for two seconds before the connection is closed and
    // the scene changes.
    invoke("MultiplayerModeClose", kLeaveDelay);
}

void GameNetlynController::MultiplayerModeClose() {
    leaving_ = true;
    network::netOf(world()).disconnect();
    world().loadScene(std::string(online::kGarageScene));
}

void GameNetlynController::ButtonSesler(int i) {
    if (i < 0 || i >= int(AllSoundClip.size())) return;
    if (auto* source = ButtonAudioSRC.get()) source->playOneShot(AllSoundClip[size_t(i)]);
}

void CubeMove::onSerializeView(network::ViewStream& stream) {
    engine::SceneObject& o = object();
    if (stream.isWriting()) {
        stream.sendNext(glm::vec3(o.position()));
        stream.sendNext(glm::quat(o.rotation()));
        return;
    }
    // Both values are taken in the order they were sent and checked before either is applied, so a
    // short or mistyped message leaves the whole pose as it was.
    const network::NetValue* p = stream.receiveNext();
    const network::NetValue* r = stream.receiveNext();
    if (!p || !r || p->kind() != network::NetValue::Vec3 || r->kind() != network::NetValue::Quat) return;
    o.setPosition(p->v3());
    o.setRotation(r->q());
}

void RoomCarSpawn::bind(engine::TypeBuilder<RoomCarSpawn>& t) { t.field("spawnPoint", &RoomCarSpawn::spawnPoint); }

void GameNetlynController::bind(engine::TypeBuilder<GameNetlynController>& t) {
    // UpdatePlayerList and MultiplayerModeClose are also named as strings in invokeRepeating and
    // invoke, so a rename has to touch both places.
    t.field("connectionStatusMessage", &GameNetlynController::connectionStatusMessage)
        .field("ConnectionStatusText", &GameNetlynController::ConnectionStatusText)
        .field("PlayerList", &GameNetlynController::PlayerList)
        .field("LoadingScene", &GameNetlynController::LoadingScene)
        .field("ButtonAudioSRC", &GameNetlynController::ButtonAudioSRC)
        .field("AllSoundClip", &GameNetlynController::AllSoundClip)
        .method("UpdatePlayerList", &GameNetlynController::UpdatePlayerList)
        .method("ReturnHomeMultiplayer", &GameNetlynController::ReturnHomeMultiplayer)
        .method("MultiplayerModeClose", &GameNetlynController::MultiplayerModeClose)
        .method("ButtonSesler", &GameNetlynController::ButtonSesler);
}

} // namespace game
