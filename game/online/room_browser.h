#pragma once
// The room-browser lobby VKX_NetlynManager: a live room list, a create-room panel, the service's
// figures, the lobby chat and the exit. Its hierarchy survives the load of the room scene, so
// what the lobby placed under it stays on screen in the room until the player exits.
// MultiplayerLobby is the quick room: it connects and creates "MyMatch".
#include "carcity/version.h"
#include "platform/engine/engine.h"
#include "platform/network/network_service.h"
#include "platform/ui/ui.h"

#include <string>
#include <vector>

namespace game {

class VKX_NetlynManager;

class VKX_NetlynUIRoom : public engine::Component {
public:
    std::string roomNameString;
    engine::Ref<engine::Text> roomName, maxPlayers;

    void Check(std::string _roomName, std::string _maxPlayers);
    void JoinRoom();
    static void bind(engine::TypeBuilder<VKX_NetlynUIRoom>& t);
};

class VKX_NetlynManager : public engine::Component, public network::NetworkCallbacks {
public:
    std::string gameplaySceneName = "Gameplay Scene Name";
    engine::Ref<engine::SceneObject> browseRoomsPanel, roomsContent, chatLinesPanel, chatLinesContent, noRoomsYet;
    engine::Ref<engine::SceneObject> createRoomButton, exitRoomButton, CreateRoomPanel;
    engine::Ref<engine::InputField> CreateRoomInputField;
    engine::Ref<engine::Text> status, totalOnlinePlayers, totalRooms, region, informer;
    std::string roomTemplate, chatLineTemplate;
    std::vector<engine::Ref<VKX_NetlynUIRoom>> UIRoomButtons;

    // The live lobby manager of a world, if any.
    static VKX_NetlynManager* Instance(engine::World& world);

    void Connect();
    void ConnectToServer();
    void CreateRoom();
    void OpenRoomInput();
    void CloseRoomInput();
    void JoinSelectedRoom(engine::Ref<VKX_NetlynUIRoom> room);
    void Chat(engine::Ref<engine::InputField> inputField);
    void RPCChat(std::string nickName, std::string text);
    void ExitRoom();
    void ExitLobby();
    void LoadLevel(std::string level);

    void OnConnectedToMaster() override;
    void OnJoinedLobby() override;
    void OnRoomListUpdate(const std::vector<network::RoomInfo>& roomList) override;
    void OnCreatedRoom() override;
    void OnJoinedRoom() override;
    void OnLeftRoom() override;
    void OnLeftLobby() override;

    void onCreate() override;
    void onStart() override;
    void onUpdate() override;
    void onDestroy() override;
    static void bind(engine::TypeBuilder<VKX_NetlynManager>& t);

private:
    network::NetworkService& net() const { return network::netOf(world()); }
    void say(const std::string& line);
    void enteredRoom(const std::string& line);
};

class MultiplayerLobby : public engine::Component {
public:
    std::string gameVersion = carcity::kGameVersion;

    void onStart() override;
    void Connect();
    void CreateRoomNetlyn();
    static void bind(engine::TypeBuilder<MultiplayerLobby>& t);
};

} // namespace game
