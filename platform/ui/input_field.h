#pragma once
// A text input (the player's name, the chat line). characterLimit counts characters, not bytes,
// so a Turkish name is cut where a player would expect.
#include "platform/ui/selectable.h"

#include <string>

namespace engine {

class InputField : public Selectable {
public:
    int characterLimit = 0; // 0: no limit
    Event onValueChanged;   // passes the new text
    Event onEndEdit;        // passes the text when the player finishes editing

    const std::string& text() const { return text_; }
    // Cuts the text to the limit; fires onValueChanged only when the text changes.
    void setText(std::string text);
    void setTextWithoutNotify(std::string text);
    // The player typing `characters` at the end, and then finishing: only while interactive.
    bool type(const std::string& characters);
    bool endEdit();

    static void bind(engine::TypeBuilder<InputField>& t);

private:
    void settle() override { text_ = limited(std::move(text_)); }
    std::string limited(std::string text) const;
    std::string text_;
};

} // namespace engine
