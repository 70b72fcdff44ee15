#pragma once
// The room's chat: Chat_Tavik in the room scene, and the line both chats show. A message is the
// buffered remote call RPCChat(nickName, text) on the chat's own networked view, so a latecomer
// gets every earlier line of the room in order.
#include "platform/engine/engine.h"
#include "platform/ui/ui.h"

#include <string>

namespace game {

class VKX_NetlynUIChatLine : public engine::Component {
public:
    engine::Ref<engine::Text> text;

    void onCreate() override { text = object().getComponent<engine::Text>(); }
    void Line(std::string chatText) {
        if (auto* t = text.get()) t->text = std::move(chatText);
    }
    static void bind(engine::TypeBuilder<VKX_NetlynUIChatLine>& t);
};

// Adds "nick : text" as the last line under `content` and drops the oldest beyond `maxLines`.
void addChatLine(engine::World& world, engine::SceneObject* content, const std::string& lineTemplate,
                 const std::string& nickName, const std::string& text, size_t maxLines);

// Sends RPCChat through the networked view on `chat`'s object; false when it could not go (no
// view, or no room to send it to), and nothing is shown then either.
bool sendChat(engine::Component& chat, const std::string& nickName, const std::string& text);
// A chat's send control: sends the field's text and empties the field once it went, so the
// player can write the next line; a line that could not go stays in the field to try again.
void sendChatFrom(engine::Component& chat, const std::string& nickName, engine::InputField* inputField);

class Chat_Tavik : public engine::Component {
public:
    engine::Ref<engine::SceneObject> chatLinesPanel;
    engine::Ref<engine::SceneObject> chatLinesContent;
    std::string chatLineTemplate;

    void onStart() override { Connect(); }
    void Connect();
    void Chat(engine::Ref<engine::InputField> inputField);
    void RPCChat(std::string nickName, std::string text);

    static void bind(engine::TypeBuilder<Chat_Tavik>& t);
};

} // namespace game
