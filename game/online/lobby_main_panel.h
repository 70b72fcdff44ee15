#pragma once
// LobbyMainPanel: the online lobby. It logs in under the saved name, picks the server region,
// creates, joins or lists rooms, and inside a room lists the players with their ready states;
// the master client starts "MultiplayerMode" for everyone once all are ready. A lost connection
// is retried every 0.2 s. LobbyTopPanel is the lobby's status line.
#include "platform/engine/engine.h"
#include "platform/network/network_service.h"
#include "platform/ui/ui.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace game {

// One row of the room list. It keeps the room's name because joining is done by name.
class RoomListEntry : public engine::Component {
public:
    engine::Ref<engine::Text> RoomNameText, RoomPlayersText;
    engine::Ref<engine::Button> JoinRoomButton;
    std::string roomName;

    void onStart() override;
    void Initialize(std::string name, int currentPlayers, int maxPlayers);
    static void bind(engine::TypeBuilder<RoomListEntry>& t);
};

// One player's row inside a room. The ready button is wired only in the local player's row;
// elsewhere onStart hides it.
class PlayerListEntry : public engine::Component {
public:
    engine::Ref<engine::Text> PlayerNameText;
    engine::Ref<engine::Image> PlayerColorImage;
    engine::Ref<engine::Button> PlayerReadyButton;
    engine::Ref<engine::Image> PlayerReadyImage;
    // The player's number in the room; 0 until Initialize sets it.
    int ownerId = 0;
    // The local player's choice. Other rows display the state they are given without storing it
    // here.
    bool isPlayerReady = false;

    void onStart() override;
    void Initialize(int playerId, std::string playerName);
    void SetPlayerReady(bool playerReady);
    static void bind(engine::TypeBuilder<PlayerListEntry>& t);

private:
    void toggleReady();
};

class LobbyMainPanel : public engine::Component, public network::NetworkCallbacks {
public:
    engine::Ref<engine::SceneObject> SelectionPanel, CreateRoomPanel, JoinRandomRoomPanel, RoomListPanel, InsideRoomPanel;
    engine::Ref<engine::InputField> RoomNameInputField;
    engine::Ref<engine::SceneObject> RoomListContent;
    // Names handed to instantiate. If that yields no object, the row is left out.
    std::string RoomListEntryTemplate, PlayerListEntryTemplate;
    engine::Ref<engine::Button> StartGameButton;
    // Open and visible rooms by name, merged from successive updates; the room rows are rebuilt
    // from it.
    std::map<std::string, network::RoomInfo> cachedRoomList;
    // The rows now on display, by room name. Clearing the map does not remove them from the scene;
    // ClearRoomListView does both.
    std::map<std::string, engine::Ref<engine::SceneObject>> roomListEntries;
    // Rows by player number, unset until a room is first entered.
    std::optional<std::map<int, engine::Ref<engine::SceneObject>>> playerListEntries;
    engine::Ref<engine::Text> UserMoney, UserGold, UserRocket, UserName;
    engine::Ref<engine::Dropdown> regiondrop;
    // Indexed by the saved avatar number.
    std::vector<std::shared_ptr<engine::Sprite>> Avatars;
    engine::Ref<engine::Image> AvatarImage;
    // Shown only while there is no connection.
    engine::Ref<engine::SceneObject> RandomLeaveButton;
    engine::Ref<engine::Text> RandomFailText;
    // 0 until the first login has dialled, then 1. Any value other than 0 keeps login from
    // connecting.
    int defaultregion = 0;
    // The last accepted region option, restored when a choice is rejected.
    int oldindex = 0;

    // Buttons and the drop-down.
    void OnLoginButtonClicked();
    void SetRegionFromDropDown(int index);
    void OnBackButtonClicked();
    void OnCreateRoomButtonClicked();
    void OnJoinRandomRoomButtonClicked();
    void OnRoomListButtonClicked();
    void OnLeaveGameButtonClicked();
    void OnStartGameButtonClicked();
    void KullaniciAt();

    void SetActivePanel(std::string activePanel);
    bool CheckPlayersReady();
    void LocalPlayerPropertiesUpdated();
    void ClearRoomListView();
    void UpdateCachedRoomList(const std::vector<network::RoomInfo>& roomList);
    void UpdateRoomListView();

    // Networking callbacks.
    void OnConnectedToMaster() override;
    void OnDisconnected(const std::string& cause) override;
    void OnRoomListUpdate(const std::vector<network::RoomInfo>& roomList) override;
    void OnJoinedLobby() override;
    void OnLeftLobby() override;
    void OnCreateRoomFailed(int returnCode, const std::string& message) override;
    void OnJoinRoomFailed(int returnCode, const std::string& message) override;
    void OnJoinRandomFailed(int returnCode, const std::string& message) override;
    void OnJoinedRoom() override;
    void OnLeftRoom() override;
    void OnPlayerEnteredRoom(const network::PlayerInfo& newPlayer) override;
    void OnPlayerLeftRoom(const network::PlayerInfo& otherPlayer) override;
    void OnMasterClientSwitched(const network::PlayerInfo& newMasterClient) override;
    void OnPlayerPropertiesUpdate(const network::PlayerInfo& targetPlayer, const network::Props& changedProps) override;

    void onCreate() override;
    void onStart() override;
    void onUpdate() override;
    static void bind(engine::TypeBuilder<LobbyMainPanel>& t);

private:
    network::NetworkService& net() const { return network::netOf(world()); }
    engine::Routine NetlynNetworkPlayerCheckers();
    engine::Routine connectToRegion(std::string code);
    void addPlayerEntry(const network::PlayerInfo& player);
    void updateStartButton();
    void prepareConnection();
    bool reconnecting_ = false;
    // Why the server turned this client away (its key, the game version), shown under the
    // disconnection message until a connection succeeds.
    std::string refusal_;
};

class LobbyTopPanel : public engine::Component {
public:
    // Goes directly before the state name, so its trailing space separates the two.
    std::string connectionStatusMessage = "    Connection Status: ";
    engine::Ref<engine::Text> ConnectionStatusText;

    void onUpdate() override;
    static void bind(engine::TypeBuilder<LobbyTopPanel>& t);
};

// The ready flag a player published, if any.
std::optional<bool> readyOf(const network::PlayerInfo& player);

} // namespace game
