#include "game/online/room_chat.h"

#include "game/online/room_browser.h"
#include "game/profile/profile_keys.h"
#include "platform/network/network_service.h"

namespace game {

namespace {
constexpr size_t kRoomChatLines = 4;
}

void addChatLine(engine::World& world, engine::SceneObject* content, const std::string& lineTemplate,
                 const std::string& nickName, const std::string& text, size_t maxLines) {
    if (!content) return;
    engine::SceneObject* line = world.instantiate(lineTemplate, content);
    if (!line) return;
    line->setParent(content, false);
    line->setLocalScale(engine::Vec3(1));
    if (auto* l = line->getComponent<VKX_NetlynUIChatLine>()) {
        // Falls back to a text on the same object when the line's reference is still empty, as
        // Line would otherwise drop the message.
        if (!l->text) l->text = line->getComponent<engine::Text>();
        l->Line(nickName + " : " + text);
    }
    // Gathers just the active children that carry the line script, so other objects under the
    // content are neither counted nor removed. New lines come last, which puts the oldest at the
    // front.
    std::vector<engine::SceneObject*> lines;
    for (engine::SceneObject* child : content->children())
        if (child->activeSelf() && child->getComponent<VKX_NetlynUIChatLine>()) lines.push_back(child);
    // Removal lands at the end of the frame: a line on its way out is switched off at once, so
    // lines arriving together in one frame count right.
    for (size_t i = 0; i + maxLines < lines.size(); ++i) {
        // With a limit of 4 and 5 lines, only index 0 satisfies i + 4 < 5, so one line goes.
        // Adding to i instead of subtracting from the size avoids unsigned wraparound when there
        // are fewer lines than the limit.
        lines[i]->setActive(false);
        world.destroy(*lines[i]);
    }
}

bool sendChat(engine::Component& chat, const std::string& nickName, const std::string& text) {
    auto* view = chat.object().getComponent<network::NetworkView>();
    if (!view) {
        chat.world().log().write("Chat without a networked view on \"" + chat.object().name() + "\"");
        return false;
    }
    // Out of a room (a lost connection) nobody would read it: showing it here would say otherwise.
    if (!network::netOf(chat.world()).inRoom()) {
        chat.world().log().write("Chat not sent: not in a room");
        return false;
    }
    view->rpc("RPCChat", network::RpcTarget::All, true, {nickName, text});
    return true;
}

void sendChatFrom(engine::Component& chat, const std::string& nickName, engine::InputField* inputField) {
    if (sendChat(chat, nickName, inputField ? inputField->text() : "") && inputField) inputField->setText("");
}

void Chat_Tavik::Connect() {
    network::netOf(world()).setNickname(world().prefs().getString(keys::userName));
    // A player who came through the room browser keeps its chat on screen: a second panel would
    // only cover the road.
    // The panel's own object carries this chat, which goes on receiving: only what shows goes.
    if (VKX_NetlynManager::Instance(world()))
        if (auto* panel = chatLinesPanel.get()) {
            if (auto* back = panel->getComponent<engine::Image>()) back->setEnabled(false);
            for (engine::SceneObject* child : panel->children()) child->setActive(false);
        }
}

void Chat_Tavik::Chat(engine::Ref<engine::InputField> inputField) {
    sendChatFrom(*this, world().prefs().getString(keys::userName), inputField.get());
}

// Runs on the sender's client as well, and keeps the last 4 lines on screen.
void Chat_Tavik::RPCChat(std::string nickName, std::string text) {
    addChatLine(world(), chatLinesContent.get(), chatLineTemplate, nickName, text, kRoomChatLines);
}

void Chat_Tavik::bind(engine::TypeBuilder<Chat_Tavik>& t) {
    // The string "RPCChat" must stay equal to the one sendChat passes.
    t.field("chatLinesPanel", &Chat_Tavik::chatLinesPanel)
        .field("chatLinesContent", &Chat_Tavik::chatLinesContent)
        .field("chatLineTemplate", &Chat_Tavik::chatLineTemplate)
        .method("Connect", &Chat_Tavik::Connect)
        .method("Chat", &Chat_Tavik::Chat)
        .method("RPCChat", &Chat_Tavik::RPCChat);
}

void VKX_NetlynUIChatLine::bind(engine::TypeBuilder<VKX_NetlynUIChatLine>& t) {
    t.field("text", &VKX_NetlynUIChatLine::text).method("Line", &VKX_NetlynUIChatLine::Line);
}

} // namespace game
