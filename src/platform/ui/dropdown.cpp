/*
 * Keeps a chosen index, its caption and the open state of the list in step. Set does the work for
 * both setters: it clamps, refreshes the caption, then raises the event.
 */
#include "platform/ui/dropdown.h"

#include <algorithm>

namespace nl {

NL_REGISTER_COMPONENT(Dropdown, 0)

int Dropdown::Constrain(int v) const {
    if (options.empty()) return 0;
    return std::clamp(v, 0, static_cast<int>(options.size()) - 1);
}

void Dropdown::Set(int v, bool notify) {
    // Read through the clamp: with 3 options a stored 7 counts as 2, so setting 2 raises nothing.
    int before = value();
    value_ = Constrain(v);
    RefreshShownValue();
    if (notify && value_ != before) onValueChanged.Invoke(value_);
}

void Dropdown::AddOptions(const std::vector<std::string>& texts) {
    for (const auto& t : texts) options.push_back({t, {}});
    RefreshShownValue();
}

void Dropdown::ClearOptions() {
    options.clear();
    value_ = 0;
    RefreshShownValue();
}

void Dropdown::RefreshShownValue() {
    const OptionData* shown = options.empty() ? nullptr : &options[static_cast<size_t>(value())];
    if (Text* t = captionText.get()) t->text = shown ? shown->text : std::string();
    if (Image* img = captionImage.get()) {
        img->sprite = shown ? shown->image : AssetRef<Sprite>{};
        img->SetEnabled(img->sprite.get() != nullptr);
    }
}

void Dropdown::Show() {
    if (IsInteractable() && !options.empty()) expanded_ = true;
}

void Dropdown::Select(int index) {
    if (!expanded_ || !IsInteractable()) return;
    // Listeners run here, while isExpanded() is still true; the list closes afterwards.
    SetValue(index);
    Hide();
}

void Dropdown::OnDisable() {
    Selectable::OnDisable();
    Hide();
}

}  // namespace nl
