// Interface widgets hold their state and raise their events headless: sliders, toggles and groups,
// drop-downs, input fields, image fill, and buttons bound from a scene file.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/scene/engine.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/button.h"
#include "platform/ui/dropdown.h"
#include "platform/ui/image.h"
#include "platform/ui/input_field.h"
#include "platform/ui/slider.h"
#include "platform/ui/toggle.h"
#include "platform/ui/toggle_group.h"

namespace nl {

// A scene control target for the persistent-call test.
class UiTestTarget : public Behaviour {
    NL_COMPONENT(UiTestTarget, Behaviour)
public:
    int pauses = 0;
    // Starts outside the slider's 0..1, so a call that never arrived cannot be mistaken for a
    // volume.
    float volume = -1;
    void PauseRace() { ++pauses; }
    void SetVolume(float v) { volume = v; }
    static void Reflect(TypeBuilder<UiTestTarget>& t) {
        // The scene file in the last test names these methods as strings, so a rename here has to
        // be made there too.
        t.Method("PauseRace", &UiTestTarget::PauseRace).Method("SetVolume", &UiTestTarget::SetVolume);
    }
};
NL_REGISTER_COMPONENT(UiTestTarget, 0)

namespace {

// Puts the component on a new object of its own. The caller must have an Engine alive, which is
// why the tests create that first.
template <class T>
T* Make(const char* name = "Widget") {
    return GameObject::Create(name)->AddComponent<T>();
}

// Whole numbers round halves to the even neighbour: 2.5 becomes 2, but 3.5 becomes 4. The result
// still has to fit the range, so 12.7 ends at 10. A range given backwards, 10 to 0, works like 0
// to 10: 12 gives 10, where clamping against the minimum and then the maximum would give 0.
TEST(SliderTest, ValuesAreClampedAndRoundedAsSet) {
    struct Case {
        float min, max;
        bool whole;
        float set, expected;
    } cases[] = {
        {0, 1, false, 0.25f, 0.25f},  {0, 1, false, 1.5f, 1},     {0, 1, false, -3, 0},
        {0, 10, true, 2.5f, 2},       {0, 10, true, 3.5f, 4},     {0, 10, true, 12.7f, 10},
        {0.5f, 2.5f, true, 0.6f, 1},  {10, 0, false, 12, 10},     {0, 1000, false, 640.5f, 640.5f},
    };
    Engine engine;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.min << ".." << c.max << (c.whole ? " whole" : "") << " set " << c.set);
        auto* s = Make<Slider>();
        s->minValue = c.min;
        s->maxValue = c.max;
        s->wholeNumbers = c.whole;
        // Set after the limits and the whole-number flag, because these shape the value that is
        // stored.
        s->SetValue(c.set);
        EXPECT_FLOAT_EQ(s->value(), c.expected);
    }
}

TEST(SliderTest, FiresOncePerChangeAndNotWithoutNotify) {
    Engine engine;
    auto* s = Make<Slider>();
    s->maxValue = 10;
    s->wholeNumbers = true;
    std::vector<float> seen;
    s->onValueChanged.AddListener([&](float v) { seen.push_back(v); });
    s->SetValue(3.2f);   // 3
    s->SetValue(2.9f);   // still 3: no event
    s->SetValue(20);     // 10
    s->SetValue(11);     // still 10
    s->SetValueWithoutNotify(5);
    s->SetValue(std::numeric_limits<float>::quiet_NaN());  // ignored
    s->SetNormalizedValue(0.5f);                           // 5 again: no event
    // Events compare values after rounding and clamping, so 2.9 and 11 add nothing, and neither
    // does the silent 5.
    EXPECT_EQ(seen, (std::vector<float>{3, 10}));
    EXPECT_EQ(s->value(), 5);
    EXPECT_FLOAT_EQ(s->normalizedValue(), 0.5f);
    // The shown value follows a narrowed range at once.
    s->maxValue = 4;
    // No setter was called: lowering the maximum alone brings the reported 5 down to 4.
    EXPECT_EQ(s->value(), 4);
}

TEST(ImageTest, FillAmountStaysInRange) {
    Engine engine;
    auto* img = Make<Image>();
    const std::pair<float, float> cases[] = {{0.3f, 0.3f}, {1.7f, 1}, {-0.2f, 0}, {0, 0}, {1, 1}};
    for (auto [set, expected] : cases) {
        img->SetFillAmount(set);
        EXPECT_FLOAT_EQ(img->fillAmount(), expected) << set;
    }
    img->SetFillAmount(std::numeric_limits<float>::quiet_NaN());
    // The last row left the amount at 1, and a NaN must not replace it.
    EXPECT_FLOAT_EQ(img->fillAmount(), 1);

    std::string error;
    Json doc = Json::parse(R"({"objects": [{"name": "Bar", "components": [
        {"type": "Image", "fields": {"type": "Filled", "fillMethod": "Horizontal", "fillAmount": 2.5}}]}]})");
    ASSERT_TRUE(engine.sceneManager().LoadSceneFromJson(doc, "S", &error)) << error;
    Image* bar = FindObjectOfType<Image>();
    EXPECT_EQ(bar->type, ImageType::Filled);
    // The amount from the file passes the same limit as SetFillAmount, so 2.5 loads as 1.
    EXPECT_FLOAT_EQ(bar->fillAmount(), 1);
}

class ToggleGroupTest : public ::testing::Test {
protected:
    ToggleGroupTest() {
        group = Make<ToggleGroup>("Group");
        for (const char* name : {"Touch", "Tilt", "Pad"}) {
            Toggle* t = Make<Toggle>(name);
            // Each toggle is switched off silently before it joins, and its listener comes after
            // that, so `events` is still empty when a test begins.
            t->SetIsOnWithoutNotify(false);
            t->SetGroup(group);
            // Copies the name pointer, since the loop variable is gone by the time an event
            // arrives; the literal it points to lives on.
            t->onValueChanged.AddListener([this, name](bool on) { events.push_back(std::string(name) + (on ? "+" : "-")); });
            toggles.push_back(t);
        }
    }
    Engine engine;
    ToggleGroup* group = nullptr;
    std::vector<Toggle*> toggles;
    std::vector<std::string> events;
};

TEST_F(ToggleGroupTest, SwitchingOneOnSwitchesTheOthersOff) {
    engine.RunFrame(0.02f);  // the group's Start: none was on, so the first is
    EXPECT_EQ(events, (std::vector<std::string>{"Touch+"}));
    events.clear();
    toggles[1]->SetIsOn(true);
    // The old toggle goes off before the new one comes on, so a listener sees its events in that
    // order.
    EXPECT_EQ(events, (std::vector<std::string>{"Touch-", "Tilt+"}));  // never two on at once
    EXPECT_EQ(group->ActiveToggles(), (std::vector<Toggle*>{toggles[1]}));
    events.clear();
    toggles[1]->SetIsOn(false);        // the only one on stays on
    toggles[2]->SimulateClick();       // a click switches on
    toggles[2]->SimulateClick();       // and does not switch off
    // Three calls but one switch: the refused SetIsOn(false) and the second click raise no event.
    EXPECT_EQ(events, (std::vector<std::string>{"Tilt-", "Pad+"}));
    toggles[0]->SetIsOnWithoutNotify(true);
    // The silent setter still keeps the group's rule, so Pad goes off when Touch is set.
    EXPECT_EQ(group->ActiveToggles(), (std::vector<Toggle*>{toggles[0]}));

    events.clear();
    // Lifts the rule that one toggle stays on, so the last one can now be switched off.
    group->allowSwitchOff = true;
    toggles[0]->SetIsOn(false);
    EXPECT_FALSE(group->AnyTogglesOn());
    // Out of the group, toggles are independent.
    toggles[1]->SetGroup(nullptr);
    toggles[1]->SetIsOn(true);
    toggles[2]->SetIsOn(true);
    EXPECT_TRUE(toggles[1]->isOn());
    // Tilt has left the group while Pad is still in it, so switching Pad on brings no "Tilt-".
    EXPECT_EQ(events, (std::vector<std::string>{"Touch-", "Tilt+", "Pad+"}));
}

TEST(DropdownTest, CaptionFollowsTheValue) {
    Engine engine;
    auto* caption = Make<Text>("Caption");
    auto* d = Make<Dropdown>();
    d->captionText = caption;
    std::vector<int> seen;
    d->onValueChanged.AddListener([&](int v) { seen.push_back(v); });
    d->AddOptions({"Low", "Medium", "High"});
    // Adding options fills the caption at once without a change event, as the list of seen values
    // below shows.
    EXPECT_EQ(caption->text, "Low");
    d->SetValue(2);
    EXPECT_EQ(caption->text, "High");
    d->SetValue(7);  // clamped to the last: no change, no event
    d->SetValue(-1);
    EXPECT_EQ(d->value(), 0);
    // Silent for listeners, but the caption still follows. It also makes the later Select(2) a
    // real change, from 1 to 2.
    d->SetValueWithoutNotify(1);
    EXPECT_EQ(caption->text, "Medium");
    d->SimulateClick();  // opens the list
    ASSERT_TRUE(d->isExpanded());
    d->Select(2);
    EXPECT_FALSE(d->isExpanded());
    // The 2 comes from SetValue(2), the 0 from -1 being clamped, and the last 2 from picking in
    // the open list, which also closes it.
    EXPECT_EQ(seen, (std::vector<int>{2, 0, 2}));
    d->ClearOptions();
    EXPECT_EQ(d->value(), 0);
    EXPECT_EQ(caption->text, "");
    // Clearing takes the value from 2 back to 0 without an event.
    EXPECT_EQ(seen.size(), 3u);
}

TEST(InputFieldTest, CharacterLimitTypingAndEndEdit) {
    Engine engine;
    auto* label = Make<Text>("Label");
    auto* hint = Make<Text>("Placeholder");
    auto* f = Make<InputField>();
    f->textComponent = label;
    f->placeholder = hint;
    f->characterLimit = 5;
    std::vector<std::string> changed, ended;
    f->onValueChanged.AddListener([&](std::string s) { changed.push_back(s); });
    f->onEndEdit.AddListener([&](std::string s) { ended.push_back(s); });

    f->SetText("Çağrı Yılmaz");  // limit counts characters, never splitting one
    // These five characters take eight bytes in UTF-8, so a limit counted in bytes would stop
    // earlier.
    EXPECT_EQ(f->text(), "Çağrı");
    EXPECT_EQ(label->text, "Çağrı");
    EXPECT_FALSE(hint->enabled());
    f->Type("x");  // no focus: ignored
    f->SimulateClick();
    ASSERT_TRUE(f->isFocused());
    f->Backspace();
    // The two calls remove the two-byte ı and then the r, a whole character each time.
    f->Backspace();
    f->Type("tay!!");  // only what fits
    // Three characters remain of a limit of five, so "ta" fits and the rest is dropped.
    EXPECT_EQ(f->text(), "Çağta");
    f->Type("\n");  // Enter ends the edit
    EXPECT_FALSE(f->isFocused());
    f->SetText("");
    EXPECT_TRUE(hint->enabled());
    // Typing several characters raises one event for the whole text, and the input ignored without
    // focus raises none.
    EXPECT_EQ(changed, (std::vector<std::string>{"Çağrı", "Çağr", "Çağ", "Çağta", ""}));
    // Setting the text from code changes it but does not count as ending an edit.
    EXPECT_EQ(ended, (std::vector<std::string>{"Çağta"}));
    f->ActivateInputField();
    f->gameObject()->SetActive(false);  // losing the field also ends the edit
    EXPECT_EQ(ended.size(), 2u);
}

TEST(ButtonTest, ClickReachesAPersistentCallFromTheScene) {
    Engine engine;
    std::string error;
    // "ref" points to the object with that "id", and "type" and "method" pick the component and
    // the registered method on it.
    Json doc = Json::parse(R"({"objects": [
        {"id": "ui", "name": "RaceUI", "components": [{"type": "UiTestTarget"}]},
        {"name": "PauseButton", "components": [{"type": "Button", "fields": {
            "onClick": [{"target": {"ref": "ui"}, "type": "UiTestTarget", "method": "PauseRace"}]}}]},
        {"name": "Volume", "components": [{"type": "Slider", "fields": {"value": 0.5,
            "onValueChanged": [{"target": {"ref": "ui"}, "type": "UiTestTarget", "method": "SetVolume"}]}}]}]})");
    ASSERT_TRUE(engine.sceneManager().LoadSceneFromJson(doc, "S", &error)) << error;
    auto* target = FindObjectOfType<UiTestTarget>();
    auto* button = FindObjectOfType<Button>();
    button->Press();
    button->SimulateClick();
    // Press and SimulateClick each reach the target once.
    EXPECT_EQ(target->pauses, 2);
    button->interactable = false;
    button->Press();
    // Made interactable again first, so the next press is stopped by the disabled component alone.
    button->interactable = true;
    button->SetEnabled(false);
    button->Press();
    EXPECT_EQ(target->pauses, 2);

    auto* volume = FindObjectOfType<Slider>();
    EXPECT_FLOAT_EQ(volume->value(), 0.5f);
    volume->SetValue(0.8f);
    // The slider hands its new value on to the method as the argument.
    EXPECT_FLOAT_EQ(target->volume, 0.8f);
}

}  // namespace
}  // namespace nl
