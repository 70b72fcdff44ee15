#pragma once
// The room scene's own scripts: RoomCarSpawn puts the player's networked car at a random spawn
// point, GameNetlynController is the room HUD (players, status line, the way home), and CubeMove
// streams the pose of a networked object that carries it.
#include "platform/engine/engine.h"
#include "platform/network/network_service.h"
#include "platform/network/network_view.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"

#include <memory>
#include <string>
#include <vector>

namespace game {

class RoomCarSpawn : public engine::Component, public network::NetworkCallbacks {
public:
    std::vector<engine::Ref<engine::SceneObject>> spawnPoint;

    void onStart() override;
    // A room joined from this scene (after a restarted server): a car for it, unless the seat
    // was taken back with the car still there.
    void OnJoinedRoom() override;
    static void bind(engine::TypeBuilder<RoomCarSpawn>& t);
};

class GameNetlynController : public engine::Component, public network::NetworkCallbacks {
public:
    std::string connectionStatusMessage = "    Connection Status: ";
    engine::Ref<engine::Text> ConnectionStatusText;
    engine::Ref<engine::Text> PlayerList;
    std::vector<engine::Ref<engine::SceneObject>> LoadingScene;
    engine::Ref<engine::AudioSource> ButtonAudioSRC;
    std::vector<std::shared_ptr<engine::AudioClip>> AllSoundClip;

    void UpdatePlayerList();
    void ReturnHomeMultiplayer();
    void MultiplayerModeClose();
    void ButtonSesler(int i);

    void onStart() override;
    void onUpdate() override;
    // A lost connection takes the seat back by itself while the room keeps it; a seat that is
    // gone (or never kept) leads back to the lobby.
    void OnJoinedRoom() override;
    void OnDisconnected(const std::string& cause) override;
    void OnJoinRoomFailed(int returnCode, const std::string& message) override;
    static void bind(engine::TypeBuilder<GameNetlynController>& t);

private:
    engine::Routine TakeSeatBack();
    void backToLobby();
    bool leaving_ = false, rejoining_ = false, refused_ = false;
    int ttlMs_ = 0;
};

class CubeMove : public engine::Component, public network::StreamObserver {
public:
    void onSerializeView(network::ViewStream& stream) override;
    static void bind(engine::TypeBuilder<CubeMove>&) {}
};

} // namespace game
