/*
 * Runs the lobby: connects to the server, lists the open rooms and takes the player into a room's
 * scene and out again. Control moves through callbacks: the connection leads to joining the lobby,
 * the lobby shows the room panels, and list updates add or drop entries. An entry's join goes back
 * through the manager held in the world's slot, and both room callbacks end in enteredRoom, which
 * loads the gameplay scene. The manager survives scene loads, so leaving has to destroy it
 * explicitly. MultiplayerLobby is a shorter route that asks for one room with a fixed name.
 */
#include "game/online/room_browser.h"

#include "game/online/online_names.h"
#include "game/online/widget_helpers.h"
#include "game/online/room_chat.h"
#include "game/profile/profile_keys.h"

namespace game {

using online::show;
using online::write;

namespace {
constexpr size_t kLobbyChatLines = 7;
constexpr std::string_view kQuickRoom = "MyMatch";

// One lobby manager per world; a second one arriving with a reloaded lobby gives way.
struct LobbyManagerSlot {
    engine::Ref<VKX_NetlynManager> manager;
};

} // namespace

// Null while no manager holds the slot, so callers must test the result.
VKX_NetlynManager* VKX_NetlynManager::Instance(engine::World& world) { return world.service<LobbyManagerSlot>().manager.get(); }

void VKX_NetlynManager::onCreate() {
    auto& slot = world().service<LobbyManagerSlot>();
    // A duplicate removes only its own object and leaves the slot as it is, so the first manager
    // keeps its connection state and its room list.
    if (slot.manager && slot.manager.get() != this) {
        world().destroy(object());
        return;
    }
    slot.manager = this;
    // The whole root is kept, so whatever hangs under it stays with the manager. ExitRoom destroys
    // the same root for that reason.
    world().keepAcrossLoads(*object().root());
}

void VKX_NetlynManager::onDestroy() {
    auto& slot = world().service<LobbyManagerSlot>();
    // A duplicate destroyed in onCreate passes through here as well; without this test it would
    // empty the slot of the manager that stays.
    if (slot.manager.get() == this) slot.manager = nullptr;
}

void VKX_NetlynManager::say(const std::string& line) {
    world().log().write(line);
    write(status, line);
}

void VKX_NetlynManager::onStart() {
    write(status, "Ready to connect");
    Connect();
}

void VKX_NetlynManager::Connect() {
    // The nickname is taken from the profile on each call, even when the connection already
    // exists, so a changed name is picked up.
    net().setNickname(world().prefs().getString(keys::userName));
    if (!net().isConnected()) ConnectToServer();
}

void VKX_NetlynManager::ConnectToServer() {
    write(informer, "Connecting to server");
    say("Connecting to server");
    net().connectUsingSettings();
}

void VKX_NetlynManager::OnConnectedToMaster() {
    write(informer, "");
    world().log().write("Connected to server");
    say("Entering to lobby");
    // The room panels are not shown yet; that waits for OnJoinedLobby.
    net().joinLobby();
}

void VKX_NetlynManager::OnJoinedLobby() {
    say("Entered to lobby");
    show(browseRoomsPanel, true);
    show(createRoomButton, true);
    show(exitRoomButton, false);
}

void VKX_NetlynManager::onUpdate() {
    // Outside the lobby the three texts keep their last values.
    if (!net().isConnected() || !net().inLobby()) return;
    write(totalOnlinePlayers, "Total Online Players: " + std::to_string(net().countOfPlayers()));
    write(totalRooms, "Total Online Rooms: " + std::to_string(net().countOfRooms()));
    write(region, "Region: " + net().regionName());
}

void VKX_NetlynManager::OnRoomListUpdate(const std::vector<network::RoomInfo>& roomList) {
    world().log().write("Rooms found: " + std::to_string(roomList.size()));
    // The list is handled as a set of changes: a room that is not mentioned keeps its entry, and
    // one marked removed loses it.
    for (const network::RoomInfo& room : roomList) {
        if (room.removed) {
            for (auto it = UIRoomButtons.begin(); it != UIRoomButtons.end(); ++it)
                if (*it && (*it)->roomNameString == room.name) {
                    world().destroy((*it)->object());
                    // Erasing invalidates the iterator, so the loop has to end right after it.
                    UIRoomButtons.erase(it);
                    break;
                }
            continue;
        }
        if (!room.open || !room.visible || room.players < 1) continue;
        // A room reported again replaces its entry, so each room is listed once.
        for (auto it = UIRoomButtons.begin(); it != UIRoomButtons.end(); ++it)
            if (*it && (*it)->roomNameString == room.name) {
                world().destroy((*it)->object());
                UIRoomButtons.erase(it);
                break;
            }
        engine::SceneObject* entry = world().instantiate(roomTemplate, roomsContent.get());
        if (!entry) continue;
        entry->setLocalScale(engine::Vec3(1));
        auto* script = entry->getComponent<VKX_NetlynUIRoom>();
        if (!script) continue;
        // An entry is stored only once its script is found, since later updates recognise a room
        // by the script's roomNameString.
        UIRoomButtons.push_back(script);
        // Two players in a room for six read "2/6".
        script->Check(room.name, std::to_string(room.players) + "/" + std::to_string(room.maxPlayers));
    }
    // Entries whose objects were destroyed elsewhere leave empty references; they go before the
    // count, or the "no rooms" notice would stay hidden behind them.
    std::erase_if(UIRoomButtons, [](const engine::Ref<VKX_NetlynUIRoom>& r) { return !r; });
    show(noRoomsYet, UIRoomButtons.empty());
}

void VKX_NetlynManager::OpenRoomInput() { show(CreateRoomPanel, true); }
void VKX_NetlynManager::CloseRoomInput() { show(CreateRoomPanel, false); }

void VKX_NetlynManager::CreateRoom() {
    // A missing input field is treated like an empty name and ends in the log line below.
    const std::string name = CreateRoomInputField ? CreateRoomInputField->text() : "";
    if (name.empty()) {
        world().log().write("Room Name Null");
        return;
    }
    network::RoomOptions options;
    options.maxPlayers = online::kRoomSize;
    // A name already in use takes the player into that room instead of failing.
    net().joinOrCreateRoom(name, options);
}

void VKX_NetlynManager::JoinSelectedRoom(engine::Ref<VKX_NetlynUIRoom> room) {
    // The reference is tested because an update may have destroyed the entry in the meantime.
    if (room) net().joinRoom(room->roomNameString);
}

// Shared end of OnCreatedRoom and OnJoinedRoom. Each panel is set to a fixed state, not toggled,
// so running this for both callbacks leaves the same picture.
void VKX_NetlynManager::enteredRoom(const std::string& line) {
    say(line);
    show(browseRoomsPanel, false);
    show(createRoomButton, false);
    show(exitRoomButton, true);
    show(chatLinesPanel, true);
    UIRoomButtons.clear();
    // A seat taken back after a lost connection is already in the game: a reload would sweep
    // the player's car away.
    if (world().sceneName() != gameplaySceneName) LoadLevel(gameplaySceneName);
}

void VKX_NetlynManager::OnCreatedRoom() { enteredRoom("Created room"); }

void VKX_NetlynManager::OnJoinedRoom() {
    show(CreateRoomPanel, false);
    enteredRoom("Joined room");
}

void VKX_NetlynManager::OnLeftRoom() {
    say("Exited room");
    show(browseRoomsPanel, true);
    show(createRoomButton, true);
    show(exitRoomButton, false);
    show(chatLinesPanel, false);
}

void VKX_NetlynManager::OnLeftLobby() {
    say("Exited to lobby");
    show(browseRoomsPanel, false);
    show(createRoomButton, false);
    show(exitRoomButton, false);
    show(chatLinesPanel, false);
}

void VKX_NetlynManager::ExitRoom() {
    // The root was kept across loads, so loading the garage would not remove it; left alive, it
    // would hold the slot and turn away the manager of the next lobby.
    world().destroy(*object().root());
    net().disconnect();
    world().loadScene(std::string(online::kGarageScene));
}

// Leaves the lobby only; unlike ExitRoom it keeps the server connection and the scene.
void VKX_NetlynManager::ExitLobby() { net().leaveLobby(); }

void VKX_NetlynManager::LoadLevel(std::string level) { net().loadLevel(level); }

void VKX_NetlynManager::Chat(engine::Ref<engine::InputField> inputField) {
    sendChatFrom(*this, net().nickname(), inputField.get());
}

// Reached by remote call: the name and the two string parameters must match the entry in the
// online vocabulary, and bind must register it under the same name.
void VKX_NetlynManager::RPCChat(std::string nickName, std::string text) {
    addChatLine(world(), chatLinesContent.get(), chatLineTemplate, nickName, text, kLobbyChatLines);
}

void VKX_NetlynUIRoom::Check(std::string _roomName, std::string _maxPlayers) {
    // The stored name is the key that list updates compare and joinRoom receives, while the labels
    // are for display only. The parameter has been moved from, so the label is written from the
    // member.
    roomNameString = std::move(_roomName);
    write(roomName, roomNameString);
    write(maxPlayers, _maxPlayers);
}

void VKX_NetlynUIRoom::JoinRoom() {
    // Passes itself as the chosen room. Without a manager the press does nothing.
    if (auto* manager = VKX_NetlynManager::Instance(world())) manager->JoinSelectedRoom(this);
}

void MultiplayerLobby::onStart() {
    // Set before Connect, which may ask for a room at once if the connection already exists.
    network::netOf(world()).automaticallySyncScene = true;
    Connect();
}

void MultiplayerLobby::Connect() {
    auto& net = network::netOf(world());
    // With a connection in place the room is requested immediately; otherwise this method only
    // starts connecting and asks for no room.
    if (net.isConnected()) {
        CreateRoomNetlyn();
        return;
    }
    net.connectUsingSettings();
    net.setGameVersion(gameVersion);
}

// The second player to press QUICK ROOM joins the first one's room: refusing him because it
// exists would leave a button that does nothing.
void MultiplayerLobby::CreateRoomNetlyn() { network::netOf(world()).joinOrCreateRoom(std::string(kQuickRoom)); }

// ---- reflection

void VKX_NetlynManager::bind(engine::TypeBuilder<VKX_NetlynManager>& t) {
    // RPCChat is listed here because remote calls find it by name; Chat sends a line, and RPCChat
    // adds a received one to the panel.
    t.field("gameplaySceneName", &VKX_NetlynManager::gameplaySceneName)
        .field("browseRoomsPanel", &VKX_NetlynManager::browseRoomsPanel)
        .field("roomsContent", &VKX_NetlynManager::roomsContent)
        .field("chatLinesPanel", &VKX_NetlynManager::chatLinesPanel)
        .field("chatLinesContent", &VKX_NetlynManager::chatLinesContent)
        .field("noRoomsYet", &VKX_NetlynManager::noRoomsYet)
        .field("createRoomButton", &VKX_NetlynManager::createRoomButton)
        .field("exitRoomButton", &VKX_NetlynManager::exitRoomButton)
        .field("CreateRoomPanel", &VKX_NetlynManager::CreateRoomPanel)
        .field("CreateRoomInputField", &VKX_NetlynManager::CreateRoomInputField)
        .field("status", &VKX_NetlynManager::status)
        .field("totalOnlinePlayers", &VKX_NetlynManager::totalOnlinePlayers)
        .field("totalRooms", &VKX_NetlynManager::totalRooms)
        .field("region", &VKX_NetlynManager::region)
        .field("informer", &VKX_NetlynManager::informer)
        .field("roomTemplate", &VKX_NetlynManager::roomTemplate)
        .field("chatLineTemplate", &VKX_NetlynManager::chatLineTemplate)
        .field("UIRoomButtons", &VKX_NetlynManager::UIRoomButtons)
        .method("Connect", &VKX_NetlynManager::Connect)
        .method("ConnectToServer", &VKX_NetlynManager::ConnectToServer)
        .method("CreateRoom", &VKX_NetlynManager::CreateRoom)
        .method("OpenRoomInput", &VKX_NetlynManager::OpenRoomInput)
        .method("CloseRoomInput", &VKX_NetlynManager::CloseRoomInput)
        .method("JoinSelectedRoom", &VKX_NetlynManager::JoinSelectedRoom)
        .method("Chat", &VKX_NetlynManager::Chat)
        .method("RPCChat", &VKX_NetlynManager::RPCChat)
        .method("ExitRoom", &VKX_NetlynManager::ExitRoom)
        .method("ExitLobby", &VKX_NetlynManager::ExitLobby)
        .method("LoadLevel", &VKX_NetlynManager::LoadLevel);
}

void VKX_NetlynUIRoom::bind(engine::TypeBuilder<VKX_NetlynUIRoom>& t) {
    t.field("roomNameString", &VKX_NetlynUIRoom::roomNameString)
        .field("roomName", &VKX_NetlynUIRoom::roomName)
        .field("maxPlayers", &VKX_NetlynUIRoom::maxPlayers)
        .method("Check", &VKX_NetlynUIRoom::Check)
        .method("JoinRoom", &VKX_NetlynUIRoom::JoinRoom);
}

void MultiplayerLobby::bind(engine::TypeBuilder<MultiplayerLobby>& t) {
    t.field("gameVersion", &MultiplayerLobby::gameVersion)
        .method("Connect", &MultiplayerLobby::Connect)
        .method("CreateRoomNetlyn", &MultiplayerLobby::CreateRoomNetlyn);
}

} // namespace game
