// What the interface draws, checked on the draw list without any graphics: where text and images land,
// fills, rotation, tints, hidden elements and how few draw calls the quads need.
#include "platform/ui/ui_draw_list.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "platform/render/texture2d.h"
#include "platform/scene/engine.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/font.h"
#include "platform/ui/image.h"
#include "platform/ui/raw_image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace nl {
namespace {

// Tests place elements on one canvas, call Build and read the resulting vertices, indices and
// commands. Nothing is rendered, so positions and colours are checked as plain numbers.
class DrawListFixture : public ::testing::Test {
  protected:
    DrawListFixture() {
        GameObject* root = GameObject::Create("Canvas");
        canvas = root->AddComponent<Canvas>();
        root->AddComponent<RectTransform>();
    }
    // An element of `size` whose centre sits at `centre` (layout units from the bottom-left).
    template <class T>
    T* Element(const char* name, Vector2 centre, Vector2 size, Transform* parent = nullptr) {
        GameObject* go = GameObject::Create(name);
        go->transform()->SetParent(parent ? parent : canvas->transform(), false);
        auto* rt = go->AddComponent<RectTransform>();
        rt->anchorMin = rt->anchorMax = Vector2(0, 0);
        // For a child, `centre` is an offset from the middle of its parent instead of a position
        // from the bottom-left corner.
        if (parent) rt->anchorMin = rt->anchorMax = Vector2(0.5f, 0.5f);
        rt->anchoredPosition = centre;
        rt->sizeDelta = size;
        return go->AddComponent<T>();
    }
    // Each call describes the whole canvas afresh, so a test can change an element and build
    // again. 1280 by 720 is the reference size, where one layout unit is one pixel; at 2560 by
    // 1440 the positions double.
    void Build(int w = 1280, int h = 720) { BuildUiDrawList({canvas}, w, h, list); }

    // Screen area covered by the list's triangles (each counted once, whatever its winding).
    double Area() const {
        double sum = 0;
        for (size_t i = 0; i + 2 < list.indices.size(); i += 3) {
            Vector2 a = list.vertices[list.indices[i]].position,
                    b = list.vertices[list.indices[i + 1]].position,
                    c = list.vertices[list.indices[i + 2]].position;
            // Half the cross product of two edges is the area, and fabs drops the sign that the
            // winding gives it. For (0,0), (200,0), (200,40) that is 200 * 40 / 2 = 4000.
            // Overlapping triangles count twice, so the sum equals the covered area only where
            // pieces do not overlap.
            sum += std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) * 0.5;
        }
        return sum;
    }
    Rect Bounds() const {
        // Starts inside out so that the first vertex sets all four sides. With no vertices the
        // result is meaningless, so callers need something drawn.
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (const UiVertex& v : list.vertices) {
            x0 = std::min(x0, v.position.x), y0 = std::min(y0, v.position.y);
            x1 = std::max(x1, v.position.x), y1 = std::max(y1, v.position.y);
        }
        return Rect::MinMaxRect(x0, y0, x1, y1);
    }

    // Members are built before the constructor body runs, so the engine exists when the canvas
    // object is created, and being declared first it is destroyed last.
    Engine engine;
    Canvas* canvas = nullptr;
    UiDrawList list;
};

TEST_F(DrawListFixture, TextStaysInsideItsRect) {
    Text* text = Element<Text>("Lap", {300, 600}, {200, 40});
    text->text = "Lap 1/3 and a line far too long for its box";
    text->fontSize = 30;
    Build();
    // Without this check an empty list would pass the loop below without testing anything.
    ASSERT_FALSE(list.vertices.empty());
    // The centre (300, 600) less half of 200 by 40 gives the corner (200, 580).
    const Rect rect(200, 580, 200, 40);
    for (const UiVertex& v : list.vertices) {
        EXPECT_GE(v.position.x, rect.x - 1e-3f);
        EXPECT_LE(v.position.x, rect.xMax() + 1e-3f);
        EXPECT_GE(v.position.y, rect.y - 1e-3f);
        EXPECT_LE(v.position.y, rect.yMax() + 1e-3f);
        EXPECT_TRUE(v.uv.x >= 0 && v.uv.x <= 1 && v.uv.y >= 0 && v.uv.y <= 1);
    }
    ASSERT_EQ(list.commands.size(), 1u);
    EXPECT_EQ(list.commands[0].texture, Font::Default()->atlas());
}

TEST_F(DrawListFixture, UnderscoresInARowSurviveClippingAndSampleInk) {
    Text* text = Element<Text>("VehicleName", {300, 300}, {190, 37});
    text->text = "CAR_1";
    text->fontSize = 20;
    text->alignment = TextAlign::MiddleLeft;
    Build();
    // Four vertices for each of the five glyphs: clipping to the rect must not drop the thin
    // underscore.
    ASSERT_EQ(list.vertices.size(), 5u * 4);
    // The glyphs sample ink in the atlas, the underscore too.
    const Texture2D& atlas = *Font::Default()->atlas();
    for (size_t q = 2; q < 5; ++q) {  // R, _ and 1 (the middles of C and A are open)
        // Vertices 0 and 2 of a quad are opposite corners, so their average is the middle of the
        // glyph in the atlas.
        const Vector2 uv = (list.vertices[q * 4].uv + list.vertices[q * 4 + 2].uv) * 0.5f;
        const int x = static_cast<int>(uv.x * atlas.width), y = static_cast<int>((1 - uv.y) * atlas.height);
        EXPECT_GT(atlas.GetPixel(x, y).a, 0) << "glyph " << q;
    }
}

TEST_F(DrawListFixture, TextScalesWithTheCanvasAndTakesItsColour) {
    Text* text = Element<Text>("Speed", {640, 360}, {300, 100});
    text->text = "187";
    text->fontSize = 40;
    text->alignment = TextAlign::MiddleCenter;
    text->color = Color(1, 0.5f, 0, 1);
    Build();
    const Rect small = Bounds();
    EXPECT_NEAR(small.center().x, 640, 3);
    EXPECT_EQ(list.vertices[0].color.r, 255);
    // 0.5 * 255 is 127.5, which rounds up to 128.
    EXPECT_EQ(list.vertices[0].color.g, 128);
    Build(2560, 1440);
    const Rect large = Bounds();
    // The doubled screen doubles the drawn text, while fontSize stays 40 in layout units.
    EXPECT_NEAR(large.width, 2 * small.width, 4);
    EXPECT_NEAR(large.center().x, 1280, 3);
}

// The area shows how much is filled but not from which side; only the bar at the end checks the
// position. The radial rows use amounts where symmetry makes the share of area equal the share of
// the turn. Elsewhere they differ: 0.3 of a full turn on a 100 by 100 square, begun at the middle
// of a side, sweeps 108 degrees and covers about 2906, not 3000.
TEST_F(DrawListFixture, FilledImagesCoverTheirFraction) {
    struct Case {
        ImageFillMethod method;
        int origin;
        float amount;
        Vector2 size;
        double expectedShare;
    } cases[] = {
        {ImageFillMethod::Horizontal, 0, 0.5f, {200, 40}, 0.5},
        {ImageFillMethod::Horizontal, 1, 0.25f, {200, 40}, 0.25},
        {ImageFillMethod::Vertical, 0, 0.3f, {40, 200}, 0.3},
        {ImageFillMethod::Radial360, 0, 0.5f, {100, 100}, 0.5},
        {ImageFillMethod::Radial360, 2, 0.25f, {100, 100}, 0.25},
        {ImageFillMethod::Radial360, 1, 1, {160, 90}, 1},
        {ImageFillMethod::Radial180, 0, 0.5f, {200, 100}, 0.5},
        {ImageFillMethod::Radial90, 3, 0.5f, {100, 100}, 0.5},
        {ImageFillMethod::Radial90, 0, 0, {100, 100}, 0},
    };
    Image* image = Element<Image>("Nitro", {400, 300}, {100, 100});
    image->type = ImageType::Filled;
    // The same image serves all rows, so each row sets method, origin, amount and size anew.
    for (const Case& c : cases) {
        image->fillMethod = c.method;
        image->fillOrigin = c.origin;
        image->SetFillAmount(c.amount);
        image->rectTransform()->sizeDelta = c.size;
        Build();
        // For example, 0.3 of a 40 by 200 bar is 2400 square units. An amount of 0 must leave no
        // area at all.
        EXPECT_NEAR(Area(), c.expectedShare * c.size.x * c.size.y, 0.5)
            << static_cast<int>(c.method) << " " << c.origin;
    }
    // Half a bar from the left: the left half exactly.
    image->fillMethod = ImageFillMethod::Horizontal;
    image->fillOrigin = 0;
    image->SetFillAmount(0.5f);
    image->rectTransform()->sizeDelta = Vector2(200, 40);
    Build();
    // The bar is centred at 400 and 200 wide, so it spans 300..500 and its left half ends at 400.
    EXPECT_NEAR(Bounds().x, 300, 1e-3f);
    EXPECT_NEAR(Bounds().xMax(), 400, 1e-3f);
}

TEST_F(DrawListFixture, RotatedImageHasRotatedCorners) {
    // The speedometer needle: 100 × 10, pivot at its left end, turned a quarter to the left.
    Image* needle = Element<Image>("Needle", {640, 360}, {100, 10});
    // The position given to Element places the pivot, so with this pivot the left end sits at
    // (640, 360) and the needle reaches 100 to the right before it is turned.
    needle->rectTransform()->pivot = Vector2(0, 0.5f);
    needle->transform()->SetLocalEulerAngles(Vector3(0, 0, 90));
    Build();
    ASSERT_EQ(list.vertices.size(), 4u);
    const Rect b = Bounds();
    // After the quarter turn the length of 100 runs up from y = 360 to 460, and the thickness of
    // 10 lies across x = 640, from 635 to 645.
    EXPECT_NEAR(b.x, 635, 0.01f);
    EXPECT_NEAR(b.xMax(), 645, 0.01f);
    EXPECT_NEAR(b.y, 360, 0.01f);
    EXPECT_NEAR(b.yMax(), 460, 0.01f);
    // A child turns with its parent.
    Image* tip = Element<Image>("Tip", {50, 0}, {10, 10}, needle->transform());
    (void)tip;
    Build();
    ASSERT_EQ(list.vertices.size(), 8u);
    Vector2 centre(0, 0);
    // A parent is emitted before its children, so vertices 4 to 7 belong to the tip. It sits 50
    // past the middle of the needle, which is its far end, and the turn takes that to (640, 460).
    for (int i = 4; i < 8; ++i) centre = centre + list.vertices[i].position * 0.25f;
    EXPECT_NEAR(centre.x, 640, 0.01f);
    EXPECT_NEAR(centre.y, 460, 0.01f);
}

TEST_F(DrawListFixture, HiddenElementsEmitNothing) {
    Image* panel = Element<Image>("Panel", {640, 360}, {400, 300});
    Text* label = Element<Text>("Label", {0, 0}, {300, 50}, panel->transform());
    label->text = "PAUSED";
    Build();
    // The panel's picture and the label's font atlas are different textures, so they cannot share
    // a call.
    EXPECT_EQ(list.commands.size(), 2u);

    // Disabling the component hides just this picture, whereas SetActive(false) further down takes
    // the child with it.
    panel->SetEnabled(false);
    Build();
    ASSERT_EQ(list.commands.size(), 1u);  // the panel's own picture is gone, its child still shows
    EXPECT_EQ(list.commands[0].texture, Font::Default()->atlas());

    panel->SetEnabled(true);
    panel->gameObject()->SetActive(false);
    Build();
    EXPECT_TRUE(list.vertices.empty());
    EXPECT_TRUE(list.commands.empty());

    panel->gameObject()->SetActive(true);
    panel->color = Color(0, 0, 0, 0);  // a cleared fade overlay
    // The label would still draw, since the panel's zero alpha hides only the panel's own quad;
    // switching it off leaves the transparent image as the one thing under test.
    label->SetEnabled(false);
    Build();
    EXPECT_TRUE(list.vertices.empty());
}

// The drawn colour is the image's own colour times the colour of the button's state, channel by
// channel. Pressed gives 0.2 * 0.5 = 0.1, 0.6 * 0.5 = 0.3 and 1 * 0.5 = 0.5; disabled leaves red,
// green and blue alone and halves the alpha.
TEST_F(DrawListFixture, ButtonTintFollowsItsState) {
    Image* face = Element<Image>("Restart", {640, 200}, {200, 60});
    face->color = Color(0.2f, 0.6f, 1, 1);
    auto* button = face->gameObject()->AddComponent<Button>();
    button->targetGraphic = face;
    button->colors.pressedColor = Color(0.5f, 0.5f, 0.5f, 1);
    button->colors.disabledColor = Color(1, 1, 1, 0.5f);
    struct Step {
        const char* name;
        std::function<void()> act;
        Color32 expected;
    } steps[] = {
        {"normal", [] {}, Color32(Color(0.2f, 0.6f, 1, 1))},
        {"pressed", [&] { button->SimulatePointerDown(); }, Color32(Color(0.1f, 0.3f, 0.5f, 1))},
        {"released", [&] { button->SimulatePointerUp(); }, Color32(Color(0.2f, 0.6f, 1, 1))},
        {"disabled", [&] { button->SetInteractable(false); }, Color32(Color(0.2f, 0.6f, 1, 0.5f))},
    };
    // The steps build on each other, as the release needs the press before it. No frame runs
    // between a step and its Build, so the tint has to change at once.
    for (const Step& s : steps) {
        s.act();
        Build();
        ASSERT_EQ(list.vertices.size(), 4u) << s.name;
        const Color32 c = list.vertices[0].color;
        EXPECT_EQ(c.r, s.expected.r) << s.name;
        EXPECT_EQ(c.g, s.expected.g) << s.name;
        EXPECT_EQ(c.b, s.expected.b) << s.name;
        EXPECT_EQ(c.a, s.expected.a) << s.name;
    }
}

TEST_F(DrawListFixture, SlicedImageKeepsItsCornersAndQuadsShareDrawCalls) {
    auto texture = Texture2D::Create("panel", 64, 64, Color32(255, 255, 255, 255));
    std::string error;
    auto sprite = Sprite::Create(texture.get(), error);
    ASSERT_TRUE(sprite) << error;
    // 16 of the texture's 64 pixels on each side, so the inner edges lie at 0.25 and 0.75 in
    // texture coordinates.
    sprite->border = Vector4(16, 16, 16, 16);
    Image* a = Element<Image>("A", {200, 200}, {300, 100});
    a->SetSprite(sprite.get());
    a->type = ImageType::Sliced;
    Image* b = Element<Image>("B", {600, 200}, {300, 100});
    b->SetSprite(sprite.get());
    b->type = ImageType::Sliced;
    Build();
    // The borders cut each image into 3 by 3 pieces of four vertices, 72 in all for the two.
    EXPECT_EQ(list.vertices.size(), 2u * 9 * 4);
    ASSERT_EQ(list.commands.size(), 1u);  // one texture, one call
    EXPECT_EQ(list.commands[0].indexCount, 2u * 9 * 6);
    // The bottom-left corner piece is the border's size and maps to the sprite's corner.
    const UiVertex& v0 = list.vertices[0];
    const UiVertex& v2 = list.vertices[2];
    // A is centred at 200 and 300 wide, so its left edge is at 200 - 150 = 50.
    EXPECT_NEAR(v0.position.x, 50, 1e-3f);
    EXPECT_NEAR(v2.position.x - v0.position.x, 16, 1e-3f);
    EXPECT_NEAR(v2.uv.x, 0.25f, 1e-5f);
    // The pieces must add up to the two full rectangles, 60000 square units, with neither gaps nor
    // overlaps.
    EXPECT_NEAR(Area(), 2 * 300 * 100, 0.5);

    // A plain rectangle between them needs a call of its own; the two sliced images can no longer merge.
    Image* plain = Element<Image>("Plain", {400, 500}, {50, 50});
    // Index 1 puts it between A and B. Left as the last sibling it would follow both, and A and B
    // would still merge.
    plain->transform()->SetSiblingIndex(1);
    Build();
    EXPECT_EQ(list.commands.size(), 3u);
}

TEST_F(DrawListFixture, RawImageShowsItsRenderTextureArea) {
    std::string error;
    auto target = RenderTexture::Create("Minimap", 256, 256, 16, error);
    ASSERT_TRUE(target) << error;
    RawImage* map = Element<RawImage>("Minimap", {1150, 130}, {220, 220});
    map->SetRenderTexture(target.get());
    // Starts at 0.25 and is 0.5 wide and high, so it ends at 0.75, which the opposite corner,
    // vertex 2, must show.
    map->uvRect = Rect(0.25f, 0.25f, 0.5f, 0.5f);
    Build();
    ASSERT_EQ(list.commands.size(), 1u);
    EXPECT_EQ(list.commands[0].renderTexture, target.get());
    // A command for a render texture leaves the ordinary texture null.
    EXPECT_EQ(list.commands[0].texture, nullptr);
    EXPECT_NEAR(list.vertices[0].uv.x, 0.25f, 1e-6f);
    EXPECT_NEAR(list.vertices[2].uv.y, 0.75f, 1e-6f);
}

TEST_F(DrawListFixture, LaterCanvasesAndLaterSiblingsDrawOnTop) {
    Element<Image>("First", {100, 100}, {10, 10});
    Element<Image>("Second", {200, 100}, {10, 10});
    GameObject* overlayRoot = GameObject::Create("Overlay");
    auto* overlay = overlayRoot->AddComponent<Canvas>();
    overlayRoot->AddComponent<RectTransform>();
    overlay->sortingOrder = 5;
    GameObject* fade = GameObject::Create("Fade");
    fade->transform()->SetParent(overlayRoot->transform(), false);
    fade->AddComponent<RectTransform>()->Stretch();
    fade->AddComponent<Image>()->color = Color(0, 0, 0, 0.5f);
    // The overlay is passed first, yet its quad must come last: sortingOrder decides, not the
    // order of the argument.
    BuildUiDrawList({overlay, canvas}, 1280, 720, list);
    ASSERT_EQ(list.vertices.size(), 12u);
    EXPECT_NEAR(list.vertices[0].position.x, 95, 1e-3f);
    EXPECT_NEAR(list.vertices[4].position.x, 195, 1e-3f);
    // The stretched fade covers the screen from 0 to 1280, while the two small images start at 100
    // - 5 and 200 - 5.
    EXPECT_NEAR(list.vertices[8].position.x, 0, 1e-3f);
    EXPECT_NEAR(list.vertices[10].position.x, 1280, 1e-3f);
}

}  // namespace
}  // namespace nl
