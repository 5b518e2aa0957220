// A TrueType face baked on demand into one glyph atlas, and the text layout that interface text and
// world text share. Glyphs are rasterised at a few fixed pixel sizes (the nearest one at or above the
// size asked for), so HUD read-outs stay sharp without an atlas per size.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/math.h"
#include "platform/render/text_mesh.h"

namespace nl {

class Texture2D;

// The code points of UTF-8 text. Bytes that do not form a valid sequence (stray continuation bytes,
// truncated or overlong sequences, surrogates, values above U+10FFFF) each become U+FFFD.
std::u32string DecodeUtf8(std::string_view text);

// One glyph to draw: a rectangle in layout space (x right, y up) and its area of the atlas
// (v = 0 at the atlas's bottom row, as the renderer samples textures).
struct GlyphQuad {
    Vector2 min, max;
    Vector2 uvMin, uvMax;
};

struct TextLayoutSettings {
    float pixelSize = 14;   ///< em height in layout units
    float lineSpacing = 1;  ///< multiple of the line height
    // Where the block sits in `box` (a box of no size is an anchor point).
    TextAlign alignment = TextAlign::UpperLeft;
    // How lines line up with each other; unset: the horizontal part of `alignment`.
    std::optional<TextLineAlignment> lineAlignment;
    Rect box;               ///< layout units, from the bottom-left
    bool wrap = true;       // break lines at spaces to fit the box's width (a box of no width never wraps)
    float rasterScale = 1;  ///< output pixels per layout unit: picks the baked size that looks sharp
};

struct TextLayout {
    std::vector<GlyphQuad> quads;
    Rect extent;  // the lines' boxes (advance widths, ascent to descent), layout units
    int lineCount = 0;
};

class Font {
public:
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Reads a .ttf file; nullptr and a reason naming the file when it is missing or not a usable font.
    static std::unique_ptr<Font> Load(const std::filesystem::path& file, std::string& error);
    static std::unique_ptr<Font> FromMemory(std::vector<uint8_t> bytes, std::string name, std::string& error);

    // The engine's regular and bold faces (assets/fonts/DejaVuSans*.ttf), loaded once per engine. Nullptr,
    // with one logged error, when the font cannot be loaded or no engine is current: text then draws nothing.
    static Font* Default();
    static Font* DefaultBold();

    const std::string& name() const { return name_; }

    // Lays out `text` (UTF-8), baking the glyphs it needs. The atlas may grow or gain glyphs: its
    // revision moves when it does, and earlier layouts' UVs stay valid only until it grows, so lay out
    // and draw in the same frame.
    void Layout(std::string_view text, const TextLayoutSettings& settings, TextLayout& out);
    // Width of one line of text (no wrapping), layout units.
    float MeasureWidth(std::string_view text, float pixelSize);
    // Distance between baselines at spacing 1, and the ascent above / descent below the baseline.
    float LineHeight(float pixelSize) const;
    float Ascent(float pixelSize) const;
    float Descent(float pixelSize) const;  // negative: below the baseline

    // The atlas: white, coverage in alpha, clamped edges, no mipmaps. Never null after a successful load.
    Texture2D* atlas() const { return atlas_.get(); }
    // Moves whenever the atlas was rebuilt larger, which moves every glyph: a draw list built across a
    // change of generation has stale UVs and is built again.
    uint64_t generation() const { return generation_; }

private:
    Font();
    struct Glyph {
        int x = 0, y = 0, w = 0, h = 0;  // atlas pixels, rows from the top; w == 0: nothing to draw
        float xoff = 0, yoff = 0;        // bitmap's top-left from the pen, baked pixels (y down)
        int index = 0;                   // glyph index in the face (kerning)
        int advanceUnits = 0;            // font units
    };
    struct Impl;

    const Glyph& GlyphFor(char32_t codepoint, int bakedSize);
    bool Pack(int w, int h, int& x, int& y);
    void Grow();
    static int BakedSizeFor(float pixels);

    std::string name_;
    std::unique_ptr<Impl> impl_;
    std::unique_ptr<Texture2D> atlas_;
    std::unordered_map<uint64_t, Glyph> glyphs_;  // key: baked size << 32 | code point
    uint64_t generation_ = 0;
};

}  // namespace nl
