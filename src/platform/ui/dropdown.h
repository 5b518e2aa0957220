// A choice from a list of options (the graphics quality). The caption shows the chosen option;
// choosing another raises onValueChanged with its index.
#pragma once

#include <string>
#include <vector>

#include "platform/scene/asset_ref.h"
#include "platform/ui/image.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"

namespace nl {

class Dropdown : public Selectable {
    NL_COMPONENT(Dropdown, Selectable)

public:
    struct OptionData {
        std::string text;
        AssetRef<Sprite> image;
        static void Reflect(RecordBuilder<OptionData>& r) {
            r.Field("text", &OptionData::text).Field("image", &OptionData::image);
        }
    };

    std::vector<OptionData> options;
    Ref<Text> captionText;    // shows the chosen option's text; optional
    Ref<Image> captionImage;  // shows the chosen option's image; optional
    Event<int> onValueChanged;

    static void Reflect(TypeBuilder<Dropdown>& t) {
        t.Field("options", &Dropdown::options)
            .Field("value", &Dropdown::value_)
            .Field("captionText", &Dropdown::captionText)
            .Field("captionImage", &Dropdown::captionImage)
            .Field("onValueChanged", &Dropdown::onValueChanged)
            .Method("SetValue", &Dropdown::SetValue)
            .Method("Show", &Dropdown::Show)
            .Method("Hide", &Dropdown::Hide)
            .AllowMultiple(false);
    }

    // The chosen index, always a valid one (0 when there are no options).
    int value() const { return Constrain(value_); }
    // Clamped to the options; raises onValueChanged when the choice changed. The caption follows.
    void SetValue(int v) { Set(v, true); }
    void SetValueWithoutNotify(int v) { Set(v, false); }

    void AddOptions(const std::vector<std::string>& texts);
    // Removes every option; the choice goes back to 0 without an event.
    void ClearOptions();
    // Writes the chosen option into the caption (after options were edited directly).
    void RefreshShownValue();

    // The option list opened by a click; choosing from it (Select) closes it.
    void Show();
    void Hide() { expanded_ = false; }
    bool isExpanded() const { return expanded_; }
    void Select(int index);

    void HandlePointerClick() override { Show(); }
    void Start() override { RefreshShownValue(); }
    void OnDisable() override;

private:
    int Constrain(int v) const;
    void Set(int v, bool notify);

    int value_ = 0;
    bool expanded_ = false;
};

}  // namespace nl
