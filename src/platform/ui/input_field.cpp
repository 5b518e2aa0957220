/*
 * Edits one line of UTF-8 text at its end. Typing, Backspace and the setters all go through Set,
 * which limits the value, stores it, refreshes the label and only then raises onValueChanged.
 * Typing and Backspace need the focus that ActivateInputField gives and DeactivateInputField takes
 * away.
 */
#include "platform/ui/input_field.h"

#include <algorithm>

namespace nl {

NL_REGISTER_COMPONENT(InputField, 0)

namespace {

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Byte length of the first `count` characters.
size_t PrefixBytes(const std::string& s, size_t count) {
    // Each pass takes one byte and the continuation bytes after it, so a cut keeps sequences
    // whole: for "aé" a count of 1 gives 1 byte, a count of 2 gives 3.
    size_t i = 0;
    for (size_t n = 0; i < s.size() && n < count; ++n) {
        ++i;
        while (i < s.size() && IsContinuation(static_cast<unsigned char>(s[i]))) ++i;
    }
    return i;
}

}  // namespace

size_t InputField::CharacterCount(const std::string& utf8) {
    size_t n = 0;
    for (unsigned char c : utf8)
        if (!IsContinuation(c)) ++n;
    return n;
}

std::string InputField::Limit(std::string value) const {
    std::erase_if(value, [](char c) { return c == '\n' || c == '\r'; });
    if (characterLimit > 0) value.resize(PrefixBytes(value, static_cast<size_t>(characterLimit)));
    return value;
}

void InputField::Set(std::string value, bool notify) {
    value = Limit(std::move(value));
    // Compared after limiting, so a value that differs only beyond the limit raises no event.
    if (value == text_) return;
    text_ = std::move(value);
    UpdateLabel();
    if (notify) onValueChanged.Invoke(text_);
}

void InputField::ActivateInputField() {
    if (IsInteractable()) focused_ = true;
}

void InputField::DeactivateInputField() {
    if (!focused_) return;
    // Cleared before the event, so a listener that deactivates the field again does not raise
    // onEndEdit twice.
    focused_ = false;
    onEndEdit.Invoke(text_);
}

void InputField::Type(const std::string& characters) {
    if (!focused_ || readOnly || !IsInteractable()) return;
    size_t lineBreak = characters.find_first_of("\r\n");
    std::string typed = characters.substr(0, lineBreak);
    if (!typed.empty()) {
        // Characters beyond the limit are refused rather than pushing earlier ones out.
        std::string next = text_ + typed;
        if (characterLimit > 0 && CharacterCount(next) > static_cast<size_t>(characterLimit))
            next.resize(PrefixBytes(next, static_cast<size_t>(characterLimit)));
        Set(std::move(next), true);
    }
    // Runs after Set, so onEndEdit carries the new characters: "ab\ncd" appends "ab", ends the
    // edit and drops "cd".
    if (lineBreak != std::string::npos) DeactivateInputField();
}

void InputField::Backspace() {
    if (!focused_ || readOnly || !IsInteractable() || text_.empty()) return;
    // Steps back from the last byte to the start of its sequence: "aé" has 3 bytes, cut goes from
    // 2 to 1 and "a" remains.
    size_t cut = text_.size() - 1;
    while (cut > 0 && IsContinuation(static_cast<unsigned char>(text_[cut]))) --cut;
    Set(text_.substr(0, cut), true);
}

void InputField::OnEnable() {
    text_ = Limit(std::move(text_));  // a scene file may hold more than the limit allows
    UpdateLabel();
}

void InputField::OnDisable() {
    Selectable::OnDisable();
    DeactivateInputField();
}

void InputField::UpdateLabel() {
    if (Text* t = textComponent.get()) t->text = text_;
    if (Graphic* p = placeholder.get()) p->SetEnabled(text_.empty());
}

}  // namespace nl
