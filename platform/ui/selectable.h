#pragma once
// Widgets the player works: buttons and toggles here, sliders, drop-downs and input fields in
// their own files. A widget reacts to the player only while it is interactable and switched on
// (component and object); code may still set its value at any time.
#include "platform/engine/binding_codec.h"
#include "platform/engine/engine.h"
#include "platform/render/property_field.h"
#include "platform/ui/graphics.h"

namespace engine {

class Selectable : public Component {
public:
    bool interactable = true;
    Ref<Image> targetGraphic;                    // the picture that shows the widget's state
    Color normalColor = Color::white();
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

    bool isInteractive() const { return interactable && isActiveAndEnabled(); }
    // What a renderer multiplies the target graphic's colour by.
    Color tint() const { return interactable ? normalColor : disabledColor; }

    void onCreate() override { settle(); }

    static void bind(engine::TypeBuilder<Selectable>& t);

protected:
    // While a scene or template is filled in, values come in any order (a value before its
    // range): they are stored as written, without events, and read within the rules.
    bool loading() const { return world().inBatch(); }
    // Brings loaded values within the rules once the widget wakes.
    virtual void settle() {}
};

class Button : public Selectable {
public:
    Event onClick;

    // The player's click: runs the listeners when the button is interactive, and says whether it did.
    bool click();

    static void bind(engine::TypeBuilder<Button>& t);
};

class Toggle : public Selectable {
public:
    Event onValueChanged;   // passes the new state
    Ref<Graphic> graphic;   // the check mark: switched on while the toggle is on

    bool isOn() const { return isOn_; }
    // Fires onValueChanged when the state changes.
    void setIsOn(bool on);
    void setIsOnWithoutNotify(bool on);
    // The player's click: flips the state when the toggle is interactive.
    bool click();

    static void bind(engine::TypeBuilder<Toggle>& t);

private:
    void settle() override { showState(); }
    void showState();
    bool isOn_ = false;
};

} // namespace engine
