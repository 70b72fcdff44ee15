/*
 * Holds editable text, cuts it to the character limit and tells listeners about changes; typed
 * input goes through setText, so the same limit and event rules apply.
 */
#include "platform/ui/input_field.h"
#include "platform/engine/reflect.h"

namespace engine {

std::string InputField::limited(std::string text) const {
    if (characterLimit <= 0) return text;
    int characters = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool startsCharacter = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80; // not a UTF-8 continuation byte
        if (startsCharacter && ++characters > characterLimit) {
            // With limit 2, "aşk" is cut at byte 3, where the third character starts, so the two
            // bytes of "ş" stay together.
            text.resize(i);
            break;
        }
    }
    return text;
}

void InputField::setTextWithoutNotify(std::string text) { text_ = limited(std::move(text)); }

void InputField::setText(std::string text) {
    if (loading()) {
        // The limit may be loaded after the text, so cutting waits for settle().
        text_ = std::move(text);
        return;
    }
    std::string next = limited(std::move(text));
    // Compared after cutting: typing into a full field fires nothing, although type() still
    // returns true.
    if (next == text_) return;
    text_ = std::move(next);
    onValueChanged.fire(text_);
}

bool InputField::type(const std::string& characters) {
    if (!isInteractive()) return false;
    setText(text_ + characters);
    return true;
}

bool InputField::endEdit() {
    if (!isInteractive()) return false;
    onEndEdit.fire(text_);
    return true;
}

void InputField::bind(engine::TypeBuilder<InputField>& t) {
    t.field("characterLimit", &InputField::characterLimit).field("onValueChanged", &InputField::onValueChanged)
     .field("onEndEdit", &InputField::onEndEdit).method("type", &InputField::type).method("endEdit", &InputField::endEdit);
    propertyField(t, "text", &InputField::text, &InputField::setText);
}

} // namespace engine
