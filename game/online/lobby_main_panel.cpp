/*
 * Runs the online lobby from login to the start of the game. Button methods only put requests to
 * the network service; the answers come back as callbacks, which switch panels and rebuild the
 * lists. Room updates are merged into cachedRoomList and drawn from there, while playerListEntries
 * maps a player's number to his entry on screen. Readiness travels as a player property: an entry
 * publishes it, the property callback marks the other clients' entries, and the master's start
 * button is worked out again from the published flags. A lost connection starts a retry loop, with
 * reconnecting_ keeping it to one at a time.
 */
#include "game/online/lobby_main_panel.h"

#include "game/online/online_names.h"
#include "game/online/widget_helpers.h"
#include "game/profile/profile_keys.h"

#include <algorithm>
#include <iterator>

namespace game {

using online::show;
using online::write;

using online::kReadyProperty;

namespace {
constexpr double kReconnectWait = 0.2;

// Gives names such as "ZEM 4821". Nothing here checks that the name is free; a refused creation
// comes back through OnCreateRoomFailed.
std::string randomRoomName(engine::World& world) { return "ZEM " + std::to_string(world.random().range(1000, 10000)); }

} // namespace

// Keeps "said no" apart from "has not said". CheckPlayersReady treats both as not ready, while
// addPlayerEntry leaves a fresh entry untouched when there is no answer. The kind is tested before
// b() reads the value, so a property of another type counts as no answer.
std::optional<bool> readyOf(const network::PlayerInfo& player) {
    const network::NetValue* v = player.prop(kReadyProperty);
    if (!v || v->kind() != network::NetValue::Bool) return std::nullopt;
    return v->b();
}

// ---- start-up and login

void LobbyMainPanel::onCreate() {
    // With this on, clients in the room follow the master when it calls loadLevel, which is what
    // OnStartGameButtonClicked relies on.
    net().automaticallySyncScene = true;
    cachedRoomList.clear();
    roomListEntries.clear();
}

void LobbyMainPanel::onStart() {
    // Comes first because it may create the user name that is written to the panel below.
    OnLoginButtonClicked();
    auto& prefs = world().prefs();
    write(UserMoney, std::to_string(prefs.getInt(keys::moneyDolar)));
    write(UserGold, std::to_string(prefs.getInt(keys::gold)));
    write(UserRocket, std::to_string(prefs.getInt(keys::rocketGame)));
    write(UserName, prefs.getString(keys::userName));
    const int avatar = prefs.getInt(keys::selectedAvatar);
    // A saved avatar number outside the list leaves the picture as it was.
    if (auto* image = AvatarImage.get(); image && avatar >= 0 && avatar < int(Avatars.size())) image->sprite = Avatars[size_t(avatar)];
}

// The saved name doubles as the user id, so a name has to be stored before this runs;
// OnLoginButtonClicked sees to that on the first connection.
void LobbyMainPanel::prepareConnection() {
    net().setAppId(net().settings().appId);
    net().setAuthUserId(world().prefs().getString(keys::userName));
}

void LobbyMainPanel::OnLoginButtonClicked() {
    auto& prefs = world().prefs();
    // A new player gets a name such as "ZEMMultiplayer42". It is saved, so later logins find it
    // and keep it.
    if (prefs.getString(keys::userName).empty())
        prefs.setString(keys::userName, "ZEMMultiplayer" + std::to_string(world().random().index(1000)));
    const std::string name = prefs.getString(keys::userName);
    if (name.empty()) {
        world().log().write("Player Name is invalid.");
        return;
    }
    net().setNickname(name);
    // defaultregion serves as an "already dialled" mark: it is set to 1 at the end of this method,
    // and later calls stop here after refreshing the nickname.
    if (defaultregion != 0) return;
    prepareConnection();
    if (!net().currentRegion().empty()) net().connectToRegion(net().currentRegion());
    net().connectUsingSettings();
    defaultregion = 1;
}

void LobbyMainPanel::SetRegionFromDropDown(int index) {
    // Entry 0 and numbers past the table are no regions: with five codes, 1 to 4 are accepted. A
    // refused choice puts the drop-down back to the last accepted one, without notifying, so that
    // this method is not called again by its own correction.
    if (index <= 0 || index >= int(online::kRegionCodes.size())) {
        if (auto* drop = regiondrop.get()) drop->setValueWithoutNotify(oldindex);
        return;
    }
    net().disconnect();
    prepareConnection();
    // The code is handed over as its own string because the routine goes on waiting after this
    // method has returned.
    startRoutine(connectToRegion(std::string(online::kRegionCodes[size_t(index)])));
    OnLoginButtonClicked();
    oldindex = index;
}

// The goodbye to the old region takes a moment; the new region is dialled once it is said.
engine::Routine LobbyMainPanel::connectToRegion(std::string code) {
    while (net().clientState() != network::ClientState::Disconnected) co_await engine::nextFrame();
    net().connectToRegion(code);
}

// ---- connection watch

void LobbyMainPanel::onUpdate() {
    // Asked anew on each update, so the leave button and the disconnection text appear and go
    // without any callback.
    const bool connected = net().isConnected();
    show(RandomLeaveButton, !connected);
    write(RandomFailText, connected ? "" : std::string(online::kDisconnectedText));
}

void LobbyMainPanel::OnDisconnected(const std::string&) {
    net().disconnect();
    // An attempt that fails can bring another disconnect callback while the loop still runs; the
    // flag stops a second loop from dialling alongside the first.
    if (!reconnecting_) startRoutine(NetlynNetworkPlayerCheckers());
}

engine::Routine LobbyMainPanel::NetlynNetworkPlayerCheckers() {
    // Set before the first wait and cleared only after the loop has seen a connection, so it
    // covers the whole time the routine is retrying.
    reconnecting_ = true;
    while (!net().isConnected()) {
        world().log().write("Waiting for client to be fully disconnected..");
        co_await engine::seconds(kReconnectWait);
        // A seat kept for us in a room is taken back; otherwise a plain connection.
        if (net().clientState() == network::ClientState::Disconnected && !net().reconnectAndRejoin()) net().connectUsingSettings();
        // Gives the attempt time to get through before isConnected() is asked again.
        co_await engine::seconds(kReconnectWait);
    }
    world().log().write("Successful reconnected!");
    reconnecting_ = false;
}

void LobbyTopPanel::onUpdate() {
    if (auto* t = ConnectionStatusText.get()) t->text = connectionStatusMessage + network::netOf(world()).clientStateName();
}

// ---- panels and buttons

void LobbyMainPanel::SetActivePanel(std::string activePanel) {
    // Panels are matched by object name, so one call shows the wanted panel and hides the others.
    // The five names must differ, or two panels would show together; a name that matches none
    // hides them all.
    for (auto* panel : {&SelectionPanel, &CreateRoomPanel, &JoinRandomRoomPanel, &RoomListPanel, &InsideRoomPanel})
        if (auto* p = panel->get()) p->setActive(p->name() == activePanel);
}

namespace {
// An unset reference gives an empty name, so a panel missing from the scene does not crash the
// switch.
std::string nameOf(const engine::Ref<engine::SceneObject>& o) { return o ? o->name() : std::string(); }
} // namespace

void LobbyMainPanel::OnConnectedToMaster() { SetActivePanel(nameOf(SelectionPanel)); }
void LobbyMainPanel::OnCreateRoomFailed(int, const std::string&) { SetActivePanel(nameOf(SelectionPanel)); }
void LobbyMainPanel::OnJoinRoomFailed(int, const std::string&) { SetActivePanel(nameOf(SelectionPanel)); }

// Failing to find a random room is the normal case when none is open, so the player opens one
// himself and others can then join it.
void LobbyMainPanel::OnJoinRandomFailed(int, const std::string&) {
    network::RoomOptions options;
    options.maxPlayers = online::kRoomSize;
    net().createRoom(randomRoomName(world()), options);
}

void LobbyMainPanel::OnBackButtonClicked() {
    // Leaving the lobby leads to OnLeftLobby, which empties the room list; the panel changes at
    // once without waiting for it.
    if (net().inLobby()) net().leaveLobby();
    SetActivePanel(nameOf(SelectionPanel));
}

void LobbyMainPanel::OnCreateRoomButtonClicked() {
    std::string name = RoomNameInputField ? RoomNameInputField->text() : "";
    if (name.empty()) name = randomRoomName(world());
    network::RoomOptions options;
    options.maxPlayers = online::kRoomSize;
    // How long the seat of a player who lost his connection is kept; within that time
    // reconnectAndRejoin can bring him back into it.
    options.playerTtlMs = online::kRoomTtlMs;
    net().createRoom(name, options);
}

void LobbyMainPanel::OnJoinRandomRoomButtonClicked() {
    // The panel is only a waiting screen: OnJoinedRoom or OnJoinRandomFailed decides what comes
    // next.
    SetActivePanel(nameOf(JoinRandomRoomPanel));
    net().joinRandomRoom();
}

void LobbyMainPanel::OnRoomListButtonClicked() {
    // Room updates are sent to clients in the lobby, so it has to be joined before the list can
    // fill.
    if (!net().inLobby()) net().joinLobby();
    SetActivePanel(nameOf(RoomListPanel));
}

// A player who leaves on purpose gives his seat up at once; only a lost connection keeps it.
void LobbyMainPanel::OnLeaveGameButtonClicked() { net().leaveRoom(false); }

void LobbyMainPanel::OnStartGameButtonClicked() {
    // Latecomers can still find and join a game in progress.
    net().setRoomOpenAndVisible(true, true);
    // Goes through the network service and not world().loadScene, because only this way do the
    // other clients load the scene too.
    net().loadLevel(std::string(online::kRoomScene));
}

void LobbyMainPanel::KullaniciAt() {
    // Loads the scene for this client alone, unlike the start button, and leaves the other players
    // where they are.
    world().loadScene(std::string(online::kGarageScene));
    net().disconnect();
}

// ---- room list

void LobbyMainPanel::OnJoinedLobby() {
    // Updates carry changes only, so rooms remembered from an earlier visit would never be
    // corrected; the list starts empty on each visit.
    cachedRoomList.clear();
    ClearRoomListView();
}

void LobbyMainPanel::OnLeftLobby() {
    cachedRoomList.clear();
    ClearRoomListView();
}

void LobbyMainPanel::OnRoomListUpdate(const std::vector<network::RoomInfo>& roomList) {
    // Has to come before the redraw: UpdateRoomListView makes new objects without looking for old
    // ones, which would otherwise stay on screen with nothing pointing to them.
    ClearRoomListView();
    UpdateCachedRoomList(roomList);
    UpdateRoomListView();
}

void LobbyMainPanel::ClearRoomListView() {
    for (auto& [name, entry] : roomListEntries)
        if (auto* o = entry.get()) world().destroy(*o);
    roomListEntries.clear();
}

void LobbyMainPanel::UpdateCachedRoomList(const std::vector<network::RoomInfo>& roomList) {
    for (const network::RoomInfo& room : roomList) {
        // A room absent from the update is unchanged and stays. With A and B remembered, an update
        // that removes B and brings C leaves A and C. Closed and hidden rooms go the same way as
        // removed ones, and erasing an unknown name does nothing.
        if (!room.open || !room.visible || room.removed) cachedRoomList.erase(room.name);
        else cachedRoomList[room.name] = room;
    }
}

void LobbyMainPanel::UpdateRoomListView() {
    // The map is ordered by name, so rooms are listed alphabetically and not in order of arrival.
    for (const auto& [name, room] : cachedRoomList) {
        engine::SceneObject* entry = world().instantiate(RoomListEntryTemplate, RoomListContent.get());
        if (!entry) continue;
        entry->setLocalScale(engine::Vec3(1));
        entry->setName("Room " + name); // addressable by the room's name
        if (auto* script = entry->getComponent<RoomListEntry>()) script->Initialize(room.name, room.players, room.maxPlayers);
        roomListEntries[name] = entry;
    }
}

void RoomListEntry::Initialize(std::string name, int currentPlayers, int maxPlayers) {
    roomName = std::move(name);
    write(RoomNameText, roomName);
    // Two players in a room for eight reads "2 / 8".
    write(RoomPlayersText, std::to_string(currentPlayers) + " / " + std::to_string(maxPlayers));
}

void RoomListEntry::onStart() {
    // The listener reads roomName when clicked, not when added, so it uses whatever name
    // Initialize last set.
    if (auto* button = JoinRoomButton.get())
        button->onClick.addListener([this](const engine::Json&) {
            auto& net = network::netOf(world());
            if (net.inLobby()) net.leaveLobby();
            net.joinRoom(roomName);
        });
}

// ---- inside the room

void LobbyMainPanel::OnJoinedRoom() {
    cachedRoomList.clear();
    SetActivePanel(nameOf(InsideRoomPanel));
    if (!playerListEntries) playerListEntries.emplace();
    // The list covers the players already in the room, including this one; those who come later
    // arrive through OnPlayerEnteredRoom.
    for (const network::PlayerInfo& p : net().playerList()) addPlayerEntry(p);
    updateStartButton();
}

void LobbyMainPanel::addPlayerEntry(const network::PlayerInfo& player) {
    if (!playerListEntries) playerListEntries.emplace();
    // Only the old object is destroyed here; its place in the map is overwritten with the new
    // entry at the end.
    if (auto old = playerListEntries->find(player.number); old != playerListEntries->end()) {
        // A player coming back into his seat keeps one entry.
        if (auto* o = old->second.get()) world().destroy(*o);
    }
    engine::SceneObject* entry = world().instantiate(PlayerListEntryTemplate, InsideRoomPanel.get());
    if (!entry) return;
    entry->setLocalScale(engine::Vec3(1));
    entry->setName("Player " + std::to_string(player.number)); // addressable by the seat
    if (auto* script = entry->getComponent<PlayerListEntry>()) {
        script->Initialize(player.number, player.nickname);
        if (auto ready = readyOf(player)) script->SetPlayerReady(*ready);
    }
    (*playerListEntries)[player.number] = entry;
}

bool LobbyMainPanel::CheckPlayersReady() {
    // Other clients get false whatever the flags say, so the start button stays hidden for them.
    // On the master a single player who has not answered, or said no, is enough to hold the game
    // back; a master alone in the room needs only his own flag.
    if (!net().isMasterClient()) return false;
    for (const network::PlayerInfo& p : net().playerList())
        if (readyOf(p) != std::optional<bool>(true)) return false;
    return true;
}

void LobbyMainPanel::updateStartButton() {
    if (auto* button = StartGameButton.get()) button->object().setActive(CheckPlayersReady());
}

void LobbyMainPanel::LocalPlayerPropertiesUpdated() { updateStartButton(); }

// A newcomer without a published flag takes the start button away again until he is ready.
void LobbyMainPanel::OnPlayerEnteredRoom(const network::PlayerInfo& newPlayer) {
    addPlayerEntry(newPlayer);
    updateStartButton();
}

void LobbyMainPanel::OnPlayerLeftRoom(const network::PlayerInfo& otherPlayer) {
    if (playerListEntries)
        if (auto it = playerListEntries->find(otherPlayer.number); it != playerListEntries->end()) {
            if (auto* o = it->second.get()) world().destroy(*o);
            playerListEntries->erase(it);
        }
    // The one who left may have been the last not ready, so the button can appear now.
    updateStartButton();
}

void LobbyMainPanel::OnMasterClientSwitched(const network::PlayerInfo& newMasterClient) {
    // Until now the button was hidden for this client because it was not the master; the others
    // have nothing new to work out.
    if (newMasterClient.number == net().localNumber()) updateStartButton();
}

// Only a boolean ready flag changes the entry; other properties, and players without an entry, are
// passed over. The start button is worked out again in all cases.
void LobbyMainPanel::OnPlayerPropertiesUpdate(const network::PlayerInfo& targetPlayer, const network::Props& changedProps) {
    if (playerListEntries)
        if (auto it = playerListEntries->find(targetPlayer.number); it != playerListEntries->end())
            for (const auto& [key, value] : changedProps)
                if (key == kReadyProperty && value.kind() == network::NetValue::Bool)
                    if (auto* o = it->second.get())
                        if (auto* script = o->getComponent<PlayerListEntry>()) script->SetPlayerReady(value.b());
    updateStartButton();
}

void LobbyMainPanel::OnLeftRoom() {
    SetActivePanel(nameOf(SelectionPanel));
    if (playerListEntries) {
        for (auto& [number, entry] : *playerListEntries)
            if (auto* o = entry.get()) world().destroy(*o);
        // Empties the map but keeps it in place, so the next room can fill it straight away.
        playerListEntries->clear();
    }
}

// ---- player entries

void PlayerListEntry::Initialize(int playerId, std::string playerName) {
    // Must be set before onStart, which compares it with the local number to tell the own entry
    // from the others.
    ownerId = playerId;
    write(PlayerNameText, std::move(playerName));
    // One colour per seat, so a player finds himself in the list and on the road at a glance.
    static const engine::Color seatColours[] = {
        {0.95f, 0.33f, 0.2f, 1}, {0.2f, 0.6f, 0.95f, 1}, {0.35f, 0.85f, 0.3f, 1},
        {0.95f, 0.8f, 0.2f, 1},  {0.7f, 0.4f, 0.95f, 1}, {0.2f, 0.85f, 0.8f, 1}};
    // Numbers start at 1, so player 1 gets the first colour. With six colours, player 7 gives 6 %
    // 6 = 0 and shares it. The max keeps 0 and negative numbers on the first colour as well.
    if (auto* image = PlayerColorImage.get()) image->color = seatColours[size_t(std::max(playerId - 1, 0)) % std::size(seatColours)];
}

void PlayerListEntry::onStart() {
    auto& net = network::netOf(world());
    // Only the own entry keeps its button, so nobody can change another player's flag from here.
    if (ownerId != net.localNumber()) {
        if (auto* button = PlayerReadyButton.get()) button->object().setActive(false);
        return;
    }
    // Publishes the starting value at once, so the others have an answer for this player before he
    // first presses the button.
    net.setLocalPlayerProperties({{std::string(kReadyProperty), isPlayerReady}});
    if (auto* button = PlayerReadyButton.get()) button->onClick.addListener([this](const engine::Json&) { toggleReady(); });
}

// Shows the new state locally without waiting for the network, then publishes it. The master's
// start button comes last, because CheckPlayersReady reads the published flags and not
// isPlayerReady.
void PlayerListEntry::toggleReady() {
    auto& net = network::netOf(world());
    isPlayerReady = !isPlayerReady;
    SetPlayerReady(isPlayerReady);
    net.setLocalPlayerProperties({{std::string(kReadyProperty), isPlayerReady}});
    if (net.isMasterClient())
        if (auto* panel = world().findComponent<LobbyMainPanel>()) panel->LocalPlayerPropertiesUpdated();
}

// Changes the display only: isPlayerReady and the published flag stay as they are, so it can be
// called for other players' entries too.
void PlayerListEntry::SetPlayerReady(bool playerReady) {
    if (auto* button = PlayerReadyButton.get())
        if (auto* label = button->object().getComponentInChildren<engine::Text>(true)) label->text = playerReady ? "READY" : "WAIT";
    if (auto* image = PlayerReadyImage.get()) image->object().setActive(playerReady);
}

// ---- reflection

void LobbyMainPanel::bind(engine::TypeBuilder<LobbyMainPanel>& t) {
    // The maps of rooms and entries are not registered: they are filled while running and are no
    // part of the panel's set-up data.
    t.field("SelectionPanel", &LobbyMainPanel::SelectionPanel)
        .field("CreateRoomPanel", &LobbyMainPanel::CreateRoomPanel)
        .field("RoomNameInputField", &LobbyMainPanel::RoomNameInputField)
        .field("JoinRandomRoomPanel", &LobbyMainPanel::JoinRandomRoomPanel)
        .field("RoomListPanel", &LobbyMainPanel::RoomListPanel)
        .field("RoomListContent", &LobbyMainPanel::RoomListContent)
        .field("RoomListEntryTemplate", &LobbyMainPanel::RoomListEntryTemplate)
        .field("InsideRoomPanel", &LobbyMainPanel::InsideRoomPanel)
        .field("StartGameButton", &LobbyMainPanel::StartGameButton)
        .field("PlayerListEntryTemplate", &LobbyMainPanel::PlayerListEntryTemplate)
        .field("UserMoney", &LobbyMainPanel::UserMoney)
        .field("UserGold", &LobbyMainPanel::UserGold)
        .field("UserRocket", &LobbyMainPanel::UserRocket)
        .field("UserName", &LobbyMainPanel::UserName)
        .field("regiondrop", &LobbyMainPanel::regiondrop)
        .field("Avatars", &LobbyMainPanel::Avatars)
        .field("AvatarImage", &LobbyMainPanel::AvatarImage)
        .field("RandomLeaveButton", &LobbyMainPanel::RandomLeaveButton)
        .field("RandomFailText", &LobbyMainPanel::RandomFailText)
        .field("defaultregion", &LobbyMainPanel::defaultregion)
        .field("oldindex", &LobbyMainPanel::oldindex)
        .method("OnLoginButtonClicked", &LobbyMainPanel::OnLoginButtonClicked)
        .method("SetRegionFromDropDown", &LobbyMainPanel::SetRegionFromDropDown)
        .method("OnBackButtonClicked", &LobbyMainPanel::OnBackButtonClicked)
        .method("OnCreateRoomButtonClicked", &LobbyMainPanel::OnCreateRoomButtonClicked)
        .method("OnJoinRandomRoomButtonClicked", &LobbyMainPanel::OnJoinRandomRoomButtonClicked)
        .method("OnRoomListButtonClicked", &LobbyMainPanel::OnRoomListButtonClicked)
        .method("OnLeaveGameButtonClicked", &LobbyMainPanel::OnLeaveGameButtonClicked)
        .method("OnStartGameButtonClicked", &LobbyMainPanel::OnStartGameButtonClicked)
        .method("KullaniciAt", &LobbyMainPanel::KullaniciAt)
        .method("SetActivePanel", &LobbyMainPanel::SetActivePanel)
        .method("CheckPlayersReady", &LobbyMainPanel::CheckPlayersReady)
        .method("LocalPlayerPropertiesUpdated", &LobbyMainPanel::LocalPlayerPropertiesUpdated);
}

void LobbyTopPanel::bind(engine::TypeBuilder<LobbyTopPanel>& t) {
    t.field("connectionStatusMessage", &LobbyTopPanel::connectionStatusMessage)
        .field("ConnectionStatusText", &LobbyTopPanel::ConnectionStatusText);
}

void RoomListEntry::bind(engine::TypeBuilder<RoomListEntry>& t) {
    t.field("RoomNameText", &RoomListEntry::RoomNameText)
        .field("RoomPlayersText", &RoomListEntry::RoomPlayersText)
        .field("JoinRoomButton", &RoomListEntry::JoinRoomButton)
        .field("roomName", &RoomListEntry::roomName)
        .method("Initialize", &RoomListEntry::Initialize);
}

// toggleReady is not registered, as onStart attaches it to the own button in code.
void PlayerListEntry::bind(engine::TypeBuilder<PlayerListEntry>& t) {
    t.field("PlayerNameText", &PlayerListEntry::PlayerNameText)
        .field("PlayerColorImage", &PlayerListEntry::PlayerColorImage)
        .field("PlayerReadyButton", &PlayerListEntry::PlayerReadyButton)
        .field("PlayerReadyImage", &PlayerListEntry::PlayerReadyImage)
        .field("ownerId", &PlayerListEntry::ownerId)
        .field("isPlayerReady", &PlayerListEntry::isPlayerReady)
        .method("Initialize", &PlayerListEntry::Initialize)
        .method("SetPlayerReady", &PlayerListEntry::SetPlayerReady);
}

} // namespace game
