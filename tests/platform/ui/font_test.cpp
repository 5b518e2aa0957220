// The interface's font: UTF-8 that may be broken, layout boxes, wrapping and the glyph atlas growing.
#include "platform/ui/font.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/core/log.h"
#include "platform/render/texture2d.h"
#include "platform/scene/engine.h"

namespace nl {
namespace {

// A rejected sequence costs one U+FFFD, not one for each byte: the continuation bytes after a bad
// lead go with it, so ED A0 80 gives a single mark. FF and FE can neither start nor continue a
// sequence, hence two. A sequence cut short must not swallow what follows it: after E2 82 the x
// survives.
TEST(Utf8, BadBytesBecomeReplacementCharacters) {
    struct Case {
        const char* name;
        // A hex escape runs on for as long as hex digits follow. The characters right after the
        // escapes below are z, x and !, which end it; an a or a 1 there would become part of the
        // byte.
        std::string bytes;
        std::u32string expected;
    } cases[] = {
        {"ascii", "Lap 1/3", U"Lap 1/3"},
        {"two bytes", "caf\xC3\xA9", U"caf\u00E9"},
        {"four bytes", "\xF0\x9F\x8F\x81!", U"\U0001F3C1!"},
        {"stray continuation", "a\x80z", U"a\uFFFDz"},
        {"truncated at the end", "a\xE2\x82", U"a\uFFFD"},
        {"truncated before ascii", "\xE2\x82x", U"\uFFFDx"},
        {"overlong slash", "\xC0\xAF", U"\uFFFD"},
        {"surrogate", "\xED\xA0\x80", U"\uFFFD"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", U"\uFFFD"},
        {"impossible lead byte", "\xFF\xFE", U"\uFFFD\uFFFD"},
    };
    for (const Case& c : cases) EXPECT_EQ(DecodeUtf8(c.bytes), c.expected) << c.name;
}

class FontFixture : public ::testing::Test {
  protected:
    Font& font() {
        Font* f = Font::Default();
        EXPECT_NE(f, nullptr);
        return *f;
    }
    // gtest builds a new fixture for each test, so an engine is alive whenever font() is called
    // from a test body.
    Engine engine;
};

TEST_F(FontFixture, LapTextHasPositiveExtentAndItsGlyphsInside) {
    TextLayoutSettings s;
    s.pixelSize = 32;
    s.box = Rect(100, 100, 0, 0);  // an anchor point: upper left
    TextLayout layout;
    font().Layout("Lap 1/3", s, layout);
    ASSERT_EQ(layout.quads.size(), 6u);  // the space draws nothing
    EXPECT_GT(layout.extent.width, 50);
    EXPECT_GT(layout.extent.height, 30);
    EXPECT_EQ(layout.lineCount, 1);
    EXPECT_NEAR(layout.extent.x, 100, 0.01f);
    // y grows upwards, so text anchored by its upper left hangs below y = 100 and that value is
    // the top of the extent.
    EXPECT_NEAR(layout.extent.yMax(), 100, 0.01f);
    for (const GlyphQuad& q : layout.quads) {
        EXPECT_GE(q.min.x, layout.extent.x - 2);
        EXPECT_LE(q.max.x, layout.extent.xMax() + 2);
        EXPECT_GE(q.min.y, layout.extent.y - 0.5f);
        EXPECT_LE(q.max.y, layout.extent.yMax() + 0.5f);
        EXPECT_LT(q.uvMin.x, q.uvMax.x);
        EXPECT_LT(q.uvMin.y, q.uvMax.y);
    }
    // Left to right, and twice the size is about twice as wide.
    for (size_t i = 1; i < layout.quads.size(); ++i)
        EXPECT_GT(layout.quads[i].min.x, layout.quads[i - 1].min.x);
    EXPECT_NEAR(font().MeasureWidth("Lap 1/3", 64), 2 * layout.extent.width, 1.0f);
}

TEST_F(FontFixture, ThinAndLowGlyphsAreDrawnToo) {
    // Vehicle names carry underscores: a glyph one or two pixels high below the baseline.
    TextLayoutSettings s;
    s.pixelSize = 20;
    TextLayout layout;
    font().Layout("CAR_1", s, layout);
    ASSERT_EQ(layout.quads.size(), 5u);
    const GlyphQuad& underscore = layout.quads[3];
    // The check takes the top of the line as y = 0, which puts the baseline at -Ascent(20), and
    // leaves one pixel of slack.
    EXPECT_LT(underscore.min.y, -font().Ascent(20) + 1);  // below the baseline
    EXPECT_GT(underscore.max.x - underscore.min.x, 5);
    EXPECT_GE(underscore.min.y, layout.extent.y - 1);
}

TEST_F(FontFixture, BrokenUtf8LaysOutWithoutFailing) {
    TextLayoutSettings s;
    s.pixelSize = 20;
    TextLayout layout;
    font().Layout("P\xC3\x28 \xF0\x28\x8C\xBC \xE2\x82\xFF\x80", s, layout);
    // P and the two 0x28 bytes, which are plain parentheses, stay valid amid the damage, so three
    // quads are due whatever the replacement characters draw.
    EXPECT_GE(layout.quads.size(), 3u);
    EXPECT_GT(layout.extent.width, 0);
}

TEST_F(FontFixture, AlignmentPlacesLinesInTheBox) {
    const Rect box(0, 0, 400, 100);
    struct Case {
        TextAlign align;
        float expectLeft, expectBottom;  // -1: do not check
    } cases[] = {
        {TextAlign::UpperLeft, 0, -1}, {TextAlign::LowerRight, -1, 0}, {TextAlign::MiddleCenter, -1, -1}};
    for (const Case& c : cases) {
        TextLayoutSettings s;
        s.pixelSize = 24;
        s.alignment = c.align;
        s.box = box;
        TextLayout layout;
        font().Layout("1/4", s, layout);
        const Rect& e = layout.extent;
        // The box spans 0..400 by 0..100 with y up: its top is 100, its right edge 400 and its
        // centre (200, 50).
        if (c.align == TextAlign::UpperLeft) {
            EXPECT_NEAR(e.x, 0, 0.01f);
            EXPECT_NEAR(e.yMax(), 100, 0.01f);
        } else if (c.align == TextAlign::LowerRight) {
            EXPECT_NEAR(e.xMax(), 400, 0.01f);
            EXPECT_NEAR(e.y, 0, 0.01f);
        } else {
            EXPECT_NEAR(e.center().x, 200, 0.01f);
            EXPECT_NEAR(e.center().y, 50, 0.01f);
        }
    }
}

TEST_F(FontFixture, WrapsAtSpacesInsideTheBoxAndBreaksOverlongWords) {
    TextLayoutSettings s;
    s.pixelSize = 20;
    s.box = Rect(0, 0, 120, 400);
    TextLayout layout;
    font().Layout("You Unlocked : Desert Circuit", s, layout);
    EXPECT_GE(layout.lineCount, 3);
    for (const GlyphQuad& q : layout.quads) EXPECT_LE(q.max.x, 120 + 1.5f);
    // One word with no space to wrap at, so the line has to break inside it to stay within 120.
    font().Layout("WWWWWWWWWWWWWWWWWWWW", s, layout);
    EXPECT_GE(layout.lineCount, 2);
    for (const GlyphQuad& q : layout.quads) EXPECT_LE(q.max.x, 120 + 1.5f);
    // Explicit line breaks always count, even without wrapping.
    s.wrap = false;
    font().Layout("Best\nLast", s, layout);
    EXPECT_EQ(layout.lineCount, 2);
}

TEST_F(FontFixture, AtlasGrowsAndEveryGlyphStillSamplesItsOwnPixels) {
    Font& f = font();
    // Growth is measured against the values before the loop, so the test does not depend on what
    // is already in the atlas.
    const uint64_t generation = f.generation();
    const uint64_t revision = f.atlas()->revision;
    // Full blocks at many large sizes cannot fit the first atlas.
    TextLayout layout;
    TextLayoutSettings s;
    // The sizes run 60, 68 and so on up to 252, which makes 25 different sizes of the same glyphs.
    for (int size = 60; size <= 256; size += 8) {
        s.pixelSize = static_cast<float>(size);
        f.Layout("\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588AB", s, layout);
    }
    EXPECT_GT(f.generation(), generation);
    EXPECT_GT(f.atlas()->revision, revision);
    // 100 is one of the sizes from the loop (60 + 5 * 8), so this block was first laid out before
    // the larger sizes came.
    s.pixelSize = 100;
    f.Layout("\u2588\u2588", s, layout);
    // Two quads and not more: Layout replaces the contents of a reused TextLayout instead of
    // adding to them.
    ASSERT_EQ(layout.quads.size(), 2u);
    const Texture2D& atlas = *f.atlas();
    for (const GlyphQuad& q : layout.quads) {
        const Vector2 c = (q.uvMin + q.uvMax) * 0.5f;
        // v counts from the bottom but pixel rows from the top, hence 1 - v: in an atlas 512 high,
        // v = 0.75 is row 128.
        const int x = static_cast<int>(c.x * atlas.width), y = static_cast<int>((1 - c.y) * atlas.height);
        // A full block is solid ink, so its middle must be opaque; coordinates left over from a
        // smaller atlas would point elsewhere.
        EXPECT_EQ(atlas.GetPixel(x, y).a, 255);
        EXPECT_EQ(atlas.GetPixel(x, y).r, 255);  // white: the vertex colour is the text's colour
    }
    EXPECT_TRUE(atlas.clampEdges);
}

TEST(FontFile, MissingOrBrokenFontIsAClearError) {
    std::string error;
    EXPECT_EQ(Font::Load("/nonexistent/NoSuch.ttf", error), nullptr);
    EXPECT_NE(error.find("NoSuch.ttf"), std::string::npos);

    // The real face cut short: its tables run past the end.
    std::ifstream in(std::filesystem::path(NITROLAP_SOURCE_ASSETS) / "fonts" / "DejaVuSans.ttf",
                     std::ios::binary);
    // The extra parentheses round the first iterator keep this from being parsed as a function
    // declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // resize would pad a shorter file with zeros instead of cutting it, and a file that did not
    // open reads as empty.
    ASSERT_GT(bytes.size(), 4096u);
    bytes.resize(4096);
    error.clear();
    EXPECT_EQ(Font::FromMemory(bytes, "cut.ttf", error), nullptr);
    EXPECT_NE(error.find("cut.ttf"), std::string::npos);
    error.clear();
    EXPECT_EQ(Font::FromMemory({'P', 'K', 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "zip.ttf", error), nullptr);
    EXPECT_NE(error.find("not a TrueType"), std::string::npos);
}

TEST(FontFile, MissingDefaultFontLogsAndDrawsNothing) {
    const auto folder = std::filesystem::temp_directory_path() / "nitrolap_no_fonts";
    std::filesystem::create_directories(folder);
    EngineConfig config;
    config.assetsFolder = folder;
    Engine engine(config);
    LogCapture log;
    // The second call must not log again: a failed load of the default font is reported once,
    // though both calls return null.
    EXPECT_EQ(Font::Default(), nullptr);
    EXPECT_EQ(Font::Default(), nullptr);
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
    EXPECT_TRUE(log.Contains("DejaVuSans.ttf"));
}

}  // namespace
}  // namespace nl
