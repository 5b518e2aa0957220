// Layout from the 1280×720 reference and pointer presses routed to controls: the way touch input and
// tests press on-screen buttons.
#include <gtest/gtest.h>

#include "platform/scene/engine.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/pointer_events.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace nl {

// An on-screen pedal: held between pointer down and up, without being a Selectable itself.
class UiTestPedal : public Behaviour, public PointerHandler {
    NL_COMPONENT(UiTestPedal, Behaviour)
public:
    bool held = false;
    int presses = 0;
    void OnPointerDown() override {
        held = true;
        ++presses;
    }
    void OnPointerUp() override { held = false; }
};
NL_REGISTER_COMPONENT(UiTestPedal, 0)

namespace {

class CanvasFixture : public ::testing::Test {
protected:
    CanvasFixture() {
        GameObject* root = GameObject::Create("Canvas");
        canvas = root->AddComponent<Canvas>();
        root->AddComponent<RectTransform>();
    }
    // An element under `parent` with the given layout.
    RectTransform* Element(const char* name, Transform* parent, Vector2 anchorMin, Vector2 anchorMax, Vector2 pos,
                           Vector2 size, Vector2 pivot = {0.5f, 0.5f}) {
        GameObject* go = GameObject::Create(name);
        go->transform()->SetParent(parent, false);
        auto* rt = go->AddComponent<RectTransform>();
        rt->anchorMin = anchorMin;
        rt->anchorMax = anchorMax;
        rt->anchoredPosition = pos;
        rt->sizeDelta = size;
        rt->pivot = pivot;
        return rt;
    }
    Engine engine;
    Canvas* canvas = nullptr;
};

TEST_F(CanvasFixture, LayoutScalesFromTheReferenceResolution) {
    struct Case {
        int w, h;
        float match, scale;
    } cases[] = {{1280, 720, 0.5f, 1}, {2560, 1440, 0.5f, 2}, {2560, 720, 0.5f, 1.41421356f},
                 {2560, 720, 1, 1}, {2560, 720, 0, 2}, {640, 360, 0.5f, 0.5f}};
    for (const auto& c : cases) {
        canvas->SetScreenSize(c.w, c.h);
        canvas->matchWidthOrHeight = c.match;
        EXPECT_NEAR(canvas->effectiveScaleFactor(), c.scale, 1e-5f) << c.w << "x" << c.h << " match " << c.match;
    }
    canvas->SetScreenSize(2560, 1440);
    canvas->matchWidthOrHeight = 0.5f;
    Transform* root = canvas->transform();
    // Top-right corner badge, 200x100, pivot at its own top-right, 10 in from each edge.
    RectTransform* badge = Element("Badge", root, {1, 1}, {1, 1}, {-10, -10}, {200, 100}, {1, 1});
    EXPECT_EQ(badge->rect(), Rect(-200, -100, 200, 100));
    EXPECT_EQ(badge->canvasRect(), Rect(1070, 610, 200, 100));
    // A bottom strip stretched across, 20 in from the sides, 80 high; a child filling its left half.
    RectTransform* strip = Element("Strip", root, {0, 0}, {1, 0}, {0, 40}, {-40, 80});
    EXPECT_EQ(strip->canvasRect(), Rect(20, 0, 1240, 80));
    RectTransform* half = Element("Half", strip->transform(), {0, 0}, {0.5f, 1}, {0, 0}, {0, 0});
    EXPECT_EQ(half->canvasRect(), Rect(20, 0, 620, 80));
    half->Stretch();
    EXPECT_EQ(half->canvasRect(), strip->canvasRect());
}

TEST_F(CanvasFixture, PressesLandOnTheTopmostControlUnderThePointer) {
    Transform* root = canvas->transform();
    RectTransform* panel = Element("Panel", root, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    panel->gameObject()->AddComponent<Image>();  // a backdrop: takes the tap, presses nothing
    RectTransform* pause = Element("Pause", root, {1, 1}, {1, 1}, {-60, -60}, {100, 100});
    pause->gameObject()->AddComponent<Image>();
    auto* button = pause->gameObject()->AddComponent<Button>();
    RectTransform* label = Element("Label", pause->transform(), {0, 0}, {1, 1}, {0, 0}, {0, 0});
    label->gameObject()->AddComponent<Text>();
    RectTransform* gas = Element("Gas", root, {1, 0}, {1, 0}, {-100, 100}, {150, 150});
    gas->gameObject()->AddComponent<Image>();
    auto* pedal = gas->gameObject()->AddComponent<UiTestPedal>();
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });

    canvas->SetScreenSize(2560, 1440);  // twice the reference: pixels are halved into layout units
    EXPECT_EQ(PointerEvents::Raycast({1220 * 2, 660 * 2}), button->gameObject());  // via the label
    EXPECT_EQ(PointerEvents::Raycast({100, 100}), nullptr);                         // the backdrop
    EXPECT_EQ(PointerEvents::Raycast({1180 * 2, 100 * 2}), gas->gameObject());
    label->gameObject()->GetComponent<Text>()->raycastTarget = false;
    EXPECT_EQ(PointerEvents::Raycast({1220 * 2, 660 * 2}), button->gameObject());  // the button's own image

    EXPECT_TRUE(PointerEvents::Click(PointerEvents::Raycast({1220 * 2, 660 * 2})));
    EXPECT_EQ(clicks, 1);
    GameObject* g = PointerEvents::Raycast({1180 * 2, 100 * 2});
    PointerEvents::Down(g);
    EXPECT_TRUE(pedal->held);
    PointerEvents::Up(g);
    EXPECT_FALSE(pedal->held);

    // Pointer events of a control only while it takes input; a release still ends a press.
    int downs = 0, ups = 0;
    button->onPointerDown.AddListener([&] { ++downs; });
    button->onPointerUp.AddListener([&] { ++ups; });
    button->SimulatePointerDown();
    EXPECT_TRUE(button->isPressed());
    button->interactable = false;
    PointerEvents::Up(button->gameObject());
    EXPECT_FALSE(button->isPressed());
    button->SimulatePointerDown();
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(ups, 0);

    // A hidden panel takes no taps; a higher canvas is hit first.
    pause->gameObject()->SetActive(false);
    EXPECT_EQ(PointerEvents::Raycast({1220 * 2, 660 * 2}), nullptr);
    GameObject* overlay = GameObject::Create("Overlay");
    auto* top = overlay->AddComponent<Canvas>();
    top->sortingOrder = 5;
    top->SetScreenSize(2560, 1440);
    overlay->AddComponent<RectTransform>();
    overlay->AddComponent<Image>();
    overlay->AddComponent<Button>();
    EXPECT_EQ(PointerEvents::Raycast({1180 * 2, 100 * 2}), overlay);
}

}  // namespace
}  // namespace nl
