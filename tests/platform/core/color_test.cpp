/*
 * Checks float colour arithmetic and its conversion to 8-bit Color32. Sums and scaling act on
 * alpha as well and may leave the 0 to 1 range. Limits are applied later: Lerp clamps its
 * parameter, and Color32 clamps each channel as it converts.
 */
#include "platform/core/color.h"

#include <gtest/gtest.h>

#include <cmath>

namespace nl {
namespace {

TEST(ColorTest, Constants) {
    EXPECT_EQ(Color::yellow, Color(1, 0.92f, 0.016f, 1));
    EXPECT_EQ(Color::gray, Color::grey);
    EXPECT_EQ(Color::clear.a, 0);
    EXPECT_EQ(Color::cyan, Color(0, 1, 1));
    EXPECT_EQ(Color().a, 1);
}

TEST(ColorTest, ArithmeticAndClampedLerp) {
    // Both operands have alpha 1, so the sum has alpha 2: addition does not clamp.
    EXPECT_EQ(Color::red + Color::green, Color(1, 1, 0, 2));
    EXPECT_EQ(Color::white * Color(0.5f, 0.25f, 1, 0), Color(0.5f, 0.25f, 1, 0));
    EXPECT_EQ(Color::white * 0.5f, Color(0.5f, 0.5f, 0.5f, 0.5f));
    EXPECT_EQ(0.5f * Color::white, Color::white * 0.5f);
    EXPECT_EQ(Color::Lerp(Color::black, Color::white, 0.5f), Color(0.5f, 0.5f, 0.5f, 1));
    EXPECT_EQ(Color::Lerp(Color::black, Color::white, 2), Color::white);
    EXPECT_EQ(Color::Lerp(Color::black, Color::white, -1), Color::black);
}

TEST(ColorTest, Color32ConversionRoundsAndClamps) {
    struct Case {
        Color in;
        Color32 expected;
    };
    // Channels are scaled by 255 and rounded: 0.498 gives 126.99 and becomes 127, while 0.49 / 255
    // gives 0.49 and becomes 0. NaN ends as 0.
    const Case cases[] = {
        {Color(1, 0, 0.5f, 1), Color32(255, 0, 128, 255)},  // 127.5 rounds up
        {Color(0.498f, 0.5f / 255, 0.49f / 255, 0), Color32(127, 1, 0, 0)},
        {Color(2, -1, std::nanf(""), 1.5f), Color32(255, 0, 0, 255)},
    };
    for (const Case& c : cases) EXPECT_EQ(Color32(c.in), c.expected) << c.in;
    // Every byte survives the round trip through Color.
    for (int v = 0; v <= 255; ++v) {
        Color32 c(uint8_t(v), uint8_t(255 - v), uint8_t(v), uint8_t(v / 2));
        ASSERT_EQ(Color32(c.ToColor()), c) << v;
        ASSERT_EQ(Color32(Color(c)), c) << v;
    }
    EXPECT_EQ(Color32(0, 51, 255, 255).ToColor(), Color(0, 0.2f, 1, 1));
}

}  // namespace
}  // namespace nl
