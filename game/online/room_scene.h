#pragma once
// The room scene's own scripts: RoomCarSpawn puts the player's networked car at a random spawn
// point, GameNetlynController is the room HUD (players, status line, the way home), and CubeMove
// streams the pose of a networked object that carries it.
#include "platform/engine/engine.h"
#include "platform/network/network_view.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"

#include <memory>
#include <string>
#include <vector>

namespace game {

class RoomCarSpawn : public engine::Component {
public:
    std::vector<engine::Ref<engine::SceneObject>> spawnPoint;

    void onStart() override;
    static void bind(engine::TypeBuilder<RoomCarSpawn>& t);
};

class GameNetlynController : public engine::Component {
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
    static void bind(engine::TypeBuilder<GameNetlynController>& t);
};

class CubeMove : public engine::Component, public network::StreamObserver {
public:
    void onSerializeView(network::ViewStream& stream) override;
    static void bind(engine::TypeBuilder<CubeMove>&) {}
};

} // namespace game
