// A one-line text entry (the player's name, a number plate). Typing happens while the field has focus;
// losing focus, or Enter, ends the edit and raises onEndEdit with the final text. The label and the
// placeholder follow the text.
#pragma once

#include <string>

#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"

namespace nl {

class InputField : public Selectable {
    NL_COMPONENT(InputField, Selectable)

public:
    int characterLimit = 0;  // characters (not bytes); 0: no limit
    bool readOnly = false;
    Ref<Text> textComponent;  // shows the text; optional
    Ref<Graphic> placeholder;  // enabled exactly while the text is empty; optional
    Event<std::string> onValueChanged;
    Event<std::string> onEndEdit;

    static void Reflect(TypeBuilder<InputField>& t) {
        t.Field("text", &InputField::text_)
            .Field("characterLimit", &InputField::characterLimit)
            .Field("readOnly", &InputField::readOnly)
            .Field("textComponent", &InputField::textComponent)
            .Field("placeholder", &InputField::placeholder)
            .Field("onValueChanged", &InputField::onValueChanged)
            .Field("onEndEdit", &InputField::onEndEdit)
            .Method("SetText", &InputField::SetText)
            .Method("ActivateInputField", &InputField::ActivateInputField)
            .Method("DeactivateInputField", &InputField::DeactivateInputField)
            .AllowMultiple(false);
    }

    const std::string& text() const { return text_; }
    // Cut to characterLimit; raises onValueChanged when the text changed. Line breaks are dropped.
    void SetText(std::string value) { Set(std::move(value), true); }
    void SetTextWithoutNotify(std::string value) { Set(std::move(value), false); }

    // Focus: typing goes into the field until it is deactivated.
    void ActivateInputField();
    // Ends the edit: raises onEndEdit(text) when the field had focus.
    void DeactivateInputField();
    bool isFocused() const { return focused_; }

    // What a keyboard does while the field has focus: characters are appended up to the limit, a line
    // break ends the edit. Ignored without focus, when read-only or not interactable.
    void Type(const std::string& characters);
    // Removes the last character (a whole UTF-8 sequence).
    void Backspace();

    // Number of characters of UTF-8 text (invalid bytes count one each).
    static size_t CharacterCount(const std::string& utf8);

    void HandlePointerClick() override { ActivateInputField(); }
    void OnEnable() override;
    void OnDisable() override;

private:
    void Set(std::string value, bool notify);
    std::string Limit(std::string value) const;
    void UpdateLabel();

    std::string text_;
    bool focused_ = false;
};

}  // namespace nl
