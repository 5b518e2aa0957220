/*
 * Turns a TrueType or OpenType file into positioned glyph quads over one texture atlas. FromMemory
 * checks the bytes before stb_truetype parses them. Layout decodes the UTF-8 text, has GlyphFor
 * rasterise missing glyphs into the atlas, breaks lines and emits quads whose UVs point there.
 * Atlas, packer, glyph cache and generation_ change together: growing or rebuilding drops the
 * cached glyphs and bumps generation_, so quads laid out earlier no longer match the texture.
 */
#include "platform/ui/font.h"

#include <stb/stb_rect_pack.h>
#include <stb/stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "platform/core/log.h"
#include "platform/render/texture2d.h"
#include "platform/scene/engine.h"

namespace nl {

namespace {

// Stands in for malformed UTF-8 and for characters the face lacks.
constexpr char32_t kReplacement = 0xFFFD;
constexpr int kFirstAtlasSide = 512;
constexpr int kMaxAtlasSide = 4096;
constexpr int kPadding = 2;  // clear pixels around each glyph, so bilinear sampling never bleeds

// The engine's own faces, loaded on first use and dropped with the engine.
class FontLibrary final : public EngineService {
  public:
    std::unique_ptr<Font> regular, bold;
    // Set before the first attempt, so a missing font file is logged once and not reopened on
    // every call.
    bool triedRegular = false, triedBold = false;
};

Font* LoadDefault(bool boldFace) {
    Engine* engine = Engine::TryCurrent();
    // Returns before any tried flag is set, so a call made without an engine does not block a
    // later load.
    if (!engine) return nullptr;
    FontLibrary* library = engine->FindOwnedService<FontLibrary>();
    if (!library) library = &engine->SetOwnedService(std::make_unique<FontLibrary>());
    std::unique_ptr<Font>& font = boldFace ? library->bold : library->regular;
    bool& tried = boldFace ? library->triedBold : library->triedRegular;
    if (!tried) {
        tried = true;
        std::string error;
        font = Font::Load(
            engine->assetsFolder() / "fonts" / (boldFace ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf"), error);
        if (!font) Log::Error("interface text will not be drawn: " + error);
    }
    return font.get();
}

TextLineAlignment HorizontalOf(TextAlign a) {
    switch (a) {
        case TextAlign::UpperLeft:
        case TextAlign::MiddleLeft:
        case TextAlign::LowerLeft:
            return TextLineAlignment::Left;
        case TextAlign::UpperCenter:
        case TextAlign::MiddleCenter:
        case TextAlign::LowerCenter:
            return TextLineAlignment::Center;
        default:
            return TextLineAlignment::Right;
    }
}

// The fraction of spare width that goes to the left of the text: a 60-wide line centred in 100
// starts at 40 * 0.5 = 20.
float Share(TextLineAlignment a) {
    return a == TextLineAlignment::Left ? 0.0f : (a == TextLineAlignment::Center ? 0.5f : 1.0f);
}

}  // namespace

// Malformed input is never rejected; bad sequences become U+FFFD and decoding goes on.
std::u32string DecodeUtf8(std::string_view text) {
    std::u32string out;
    // Enough for any input, since every code point uses up at least one byte.
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char b = s[i];
        int length = 0;
        char32_t cp = 0, minimum = 0;
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        } else if ((b & 0xE0) == 0xC0) {
            // minimum is the smallest code point that needs this many bytes; the check after the
            // loop uses it to refuse overlong forms.
            length = 2, cp = b & 0x1F, minimum = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            length = 3, cp = b & 0x0F, minimum = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            length = 4, cp = b & 0x07, minimum = 0x10000;
        } else {
            out.push_back(kReplacement);  // a stray continuation byte or an impossible lead byte
            ++i;
            continue;
        }
        // Starts at 1 because the lead byte is already in cp. E2 82 AC gives 0x2, then 0x82, then
        // 0x20AC, six bits per continuation byte.
        size_t k = 1;
        for (; k < static_cast<size_t>(length) && i + k < n && (s[i + k] & 0xC0) == 0x80; ++k)
            cp = (cp << 6) | (s[i + k] & 0x3F);
        if (k < static_cast<size_t>(length)) {
            // Truncated: the bytes read so far stand for one bad character; the next byte starts afresh.
            out.push_back(kReplacement);
            i += k;
            continue;
        }
        // C0 80 decodes to 0, below the two-byte minimum of 0x80, so it is replaced; surrogates
        // and values past the Unicode range go the same way.
        if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
        out.push_back(cp);
        i += k;
    }
    return out;
}

// info points into bytes and packer points into nodes. Neither vector may be reallocated without
// initialising its user again.
struct Font::Impl {
    std::vector<uint8_t> bytes;
    stbtt_fontinfo info{};
    int ascent = 0, descent = 0, lineGap = 0;  // font units
    int unitsPerEm = 2048;
    stbrp_context packer{};
    std::vector<stbrp_node> nodes;

    // pixelSize is the em size, not the ascent-to-descent height: at 16 px and 2048 units per em,
    // one font unit is 16 / 2048 = 0.0078125 px.
    float Scale(float pixelSize) const { return pixelSize / static_cast<float>(unitsPerEm); }
};

Font::Font() : impl_(std::make_unique<Impl>()) {}
Font::~Font() = default;

std::unique_ptr<Font> Font::Load(const std::filesystem::path& file, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "font " + file.string() + ": cannot open the file";
        return nullptr;
    }
    // The extra parentheses keep this from being parsed as a function declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return FromMemory(std::move(bytes), file.string(), error);
}

std::unique_ptr<Font> Font::FromMemory(std::vector<uint8_t> bytes, std::string name, std::string& error) {
    // stb_truetype trusts the tables it is given; check the header and the table directory first, so a
    // truncated or foreign file is refused instead of being read past its end.
    auto u16 = [&](size_t at) { return static_cast<uint32_t>(bytes[at] << 8 | bytes[at + 1]); };
    // Font files are big-endian. These readers do no bounds check, so the size must be tested
    // before each use.
    auto u32 = [&](size_t at) { return u16(at) << 16 | u16(at + 2); };
    if (bytes.size() < 12) {
        error = "font " + name + ": file is too short to be a TrueType font";
        return nullptr;
    }
    const uint32_t tag = u32(0);
    if (tag != 0x00010000u && tag != 0x74727565u /* 'true' */ && tag != 0x4F54544Fu /* 'OTTO' */) {
        error = "font " + name + ": not a TrueType or OpenType font (bad signature)";
        return nullptr;
    }
    const uint32_t tables = u16(4);
    // The header takes 12 bytes and each directory entry 16, so 10 tables need at least 172 bytes.
    if (12 + static_cast<size_t>(tables) * 16 > bytes.size()) {
        error = "font " + name + ": table directory runs past the end of the file";
        return nullptr;
    }
    int unitsPerEm = 0;
    for (uint32_t t = 0; t < tables; ++t) {
        const size_t entry = 12 + static_cast<size_t>(t) * 16;
        // Held in 64 bits so that the sum of two large 32-bit values cannot wrap round and pass
        // the size test.
        const uint64_t offset = u32(entry + 8), length = u32(entry + 12);
        if (offset + length > bytes.size()) {
            error = "font " + name + ": a table runs past the end of the file (truncated?)";
            return nullptr;
        }
        // The length test keeps the two bytes read at offset 18 inside the table.
        if (u32(entry) == 0x68656164u /* 'head' */ && length >= 20)
            unitsPerEm = static_cast<int>(u16(offset + 18));
    }
    // A file without a head table still has 0 here and is refused too, so Scale never divides by
    // zero.
    if (unitsPerEm < 16 || unitsPerEm > 16384) {
        error = "font " + name + ": no usable head table (units per em)";
        return nullptr;
    }
    auto font = std::unique_ptr<Font>(new Font());
    font->name_ = std::move(name);
    Impl& im = *font->impl_;
    // Moved into place before stbtt_InitFont, which keeps a pointer to the data.
    im.bytes = std::move(bytes);
    if (!stbtt_InitFont(&im.info, im.bytes.data(), 0)) {
        error = "font " + font->name_ + ": missing tables a font needs (cmap, glyf, head, hhea, hmtx, loca)";
        return nullptr;
    }
    im.unitsPerEm = unitsPerEm;
    stbtt_GetFontVMetrics(&im.info, &im.ascent, &im.descent, &im.lineGap);
    if (im.ascent <= im.descent) {
        error = "font " + font->name_ + ": ascent is not above descent";
        return nullptr;
    }
    // White with zero alpha: glyphs write only the alpha channel, so filtering at their edges
    // blends white with white.
    font->atlas_ = Texture2D::Create("font atlas " + font->name_, kFirstAtlasSide, kFirstAtlasSide,
                                     Color32(255, 255, 255, 0));
    font->atlas_->clampEdges = true;
    font->atlas_->mipmaps = false;
    // One node per pixel of width, which lets stb_rect_pack place rectangles without rounding
    // their widths up.
    im.nodes.resize(kFirstAtlasSide);
    stbrp_init_target(&im.packer, kFirstAtlasSide, kFirstAtlasSide, im.nodes.data(),
                      static_cast<int>(im.nodes.size()));
    return font;
}

Font* Font::Default() {
    return LoadDefault(false);
}
Font* Font::DefaultBold() {
    return LoadDefault(true);
}

float Font::LineHeight(float pixelSize) const {
    // Descent is normally negative, so subtracting it adds height. Ascent 1900, descent -500 and
    // no gap at 2048 units per em give 18.75 at 16 px.
    return (impl_->ascent - impl_->descent + impl_->lineGap) * impl_->Scale(pixelSize);
}
float Font::Ascent(float pixelSize) const {
    return impl_->ascent * impl_->Scale(pixelSize);
}
float Font::Descent(float pixelSize) const {
    return impl_->descent * impl_->Scale(pixelSize);
}

int Font::BakedSizeFor(float pixels) {
    // Exact sizes where one pixel shows; above that a few steps are as sharp and keep the atlas small.
    if (!(pixels > 0) || !std::isfinite(pixels)) return 12;
    // The 0.25 slack lets 16.2 bake at 16, while 16.3 goes up to 17.
    int p = static_cast<int>(std::ceil(pixels - 0.25f));
    if (p <= 6) return 6;
    if (p <= 48) return p;
    // Rounds up to a multiple of 8, so 49 becomes 56; the next range uses multiples of 32, so 130
    // becomes 160.
    if (p <= 128) return (p + 7) / 8 * 8;
    if (p <= 256) return (p + 31) / 32 * 32;
    return 256;
}

// Reserves the padded rectangle and returns a position one pixel inside it. When nothing fits, x
// and y are left alone.
bool Font::Pack(int w, int h, int& x, int& y) {
    stbrp_rect r{};
    r.w = w + kPadding;
    r.h = h + kPadding;
    stbrp_pack_rects(&impl_->packer, &r, 1);
    if (!r.was_packed) return false;
    x = r.x + kPadding / 2;
    y = r.y + kPadding / 2;
    return true;
}

void Font::Grow() {
    // A bigger atlas starts empty: the glyphs still in use are baked again as layouts ask for them.
    const int side = std::min(atlas_->width * 2, kMaxAtlasSide);
    auto bigger = Texture2D::Create(atlas_->name, side, side, Color32(255, 255, 255, 0));
    if (!bigger) return;
    bigger->clampEdges = true;
    bigger->mipmaps = false;
    bigger->revision = atlas_->revision + 1;
    // Same object, new pixels: the renderer keys textures by address and re-uploads on a new revision.
    atlas_->width = bigger->width;
    atlas_->height = bigger->height;
    atlas_->rgba = std::move(bigger->rgba);
    atlas_->revision = bigger->revision;
    // Cached positions refer to the old pixels, so they go together with the packer's record of
    // used space.
    glyphs_.clear();
    impl_->nodes.assign(static_cast<size_t>(side), stbrp_node{});
    stbrp_init_target(&impl_->packer, side, side, impl_->nodes.data(), static_cast<int>(impl_->nodes.size()));
    // Tells Layout that glyphs it baked earlier in the same text are gone.
    ++generation_;
}

// A call that bakes a new glyph may grow or rebuild the atlas, which clears glyphs_ and leaves
// earlier references dangling.
const Font::Glyph& Font::GlyphFor(char32_t codepoint, int bakedSize) {
    // The size sits in the high 32 bits, so one character baked at 16 and at 24 px has two
    // entries.
    const uint64_t key = static_cast<uint64_t>(bakedSize) << 32 | codepoint;
    if (auto it = glyphs_.find(key); it != glyphs_.end()) return it->second;
    Impl& im = *impl_;
    Glyph g;
    g.index = stbtt_FindGlyphIndex(&im.info, static_cast<int>(codepoint));
    if (g.index == 0 && codepoint != kReplacement && codepoint >= 0x20) {
        // Not in the face: show the replacement mark (or the face's missing-glyph box when even that is
        // absent).
        g.index = stbtt_FindGlyphIndex(&im.info, static_cast<int>(kReplacement));
    }
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(&im.info, g.index, &advance, &bearing);
    // Kept in font units, so spacing follows the requested size and not the rounded baked one.
    g.advanceUnits = advance;
    if (codepoint < 0x20) g.advanceUnits = 0;  // control characters take no room
    const float scale = im.Scale(static_cast<float>(bakedSize));
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // Spaces and control characters keep an empty box: they are cached but take no atlas room.
    if (codepoint >= 0x20 && !stbtt_IsGlyphEmpty(&im.info, g.index))
        stbtt_GetGlyphBitmapBox(&im.info, g.index, scale, scale, &x0, &y0, &x1, &y1);
    const int w = x1 - x0, h = y1 - y0;
    if (w > 0 && h > 0 && w < kMaxAtlasSide && h < kMaxAtlasSide) {
        int x = 0, y = 0;
        bool packed = Pack(w, h, x, y);
        // One doubling may not be enough, so this goes on from 512 towards 4096. Each growth
        // empties the atlas.
        while (!packed && atlas_->width < kMaxAtlasSide) {
            Grow();
            packed = Pack(w, h, x, y);
        }
        if (!packed) {
            // Full at the largest size: start over, keeping only what is asked for from now on.
            Log::Warning("font " + name_ + ": glyph atlas is full, rebuilding it");
            glyphs_.clear();
            std::fill(atlas_->rgba.begin(), atlas_->rgba.end(), uint8_t{0});
            // Restores white under the zero alpha, as in a newly created atlas.
            for (size_t i = 0; i < atlas_->rgba.size(); i += 4)
                atlas_->rgba[i] = atlas_->rgba[i + 1] = atlas_->rgba[i + 2] = 255;
            im.nodes.assign(im.nodes.size(), stbrp_node{});
            stbrp_init_target(&im.packer, atlas_->width, atlas_->height, im.nodes.data(),
                              static_cast<int>(im.nodes.size()));
            ++atlas_->revision;
            ++generation_;
            packed = Pack(w, h, x, y);
        }
        // A glyph that still finds no room keeps w at 0: Layout draws nothing for it but moves the
        // pen on.
        if (packed) {
            std::vector<unsigned char> coverage(static_cast<size_t>(w) * h);
            stbtt_MakeGlyphBitmap(&im.info, coverage.data(), w, h, w, scale, scale, g.index);
            for (int row = 0; row < h; ++row)
                for (int col = 0; col < w; ++col)
                    atlas_->rgba[(static_cast<size_t>(y + row) * atlas_->width + (x + col)) * 4 + 3] =
                        coverage[static_cast<size_t>(row) * w + col];
            ++atlas_->revision;
            g.x = x, g.y = y, g.w = w, g.h = h;
            // Offsets from the pen to the bitmap's top-left corner in baked pixels, with y
            // pointing down, so yoff is negative above the baseline.
            g.xoff = static_cast<float>(x0);
            g.yoff = static_cast<float>(y0);
        }
    }
    return glyphs_.emplace(key, g).first->second;
}

// Gives the widest line's width without trailing spaces. It runs a full Layout, so it also bakes
// glyphs and can grow the atlas.
float Font::MeasureWidth(std::string_view text, float pixelSize) {
    TextLayoutSettings s;
    s.pixelSize = pixelSize;
    s.wrap = false;
    TextLayout layout;
    Layout(text, s, layout);
    return layout.extent.width;
}

void Font::Layout(std::string_view text, const TextLayoutSettings& settings, TextLayout& out) {
    out.quads.clear();
    // Set before the early return, so empty text or a bad size yields no lines and a zero extent
    // at the box corner.
    out.extent = Rect(settings.box.x, settings.box.y, 0, 0);
    out.lineCount = 0;
    const float size = settings.pixelSize;
    if (!(size > 0) || !std::isfinite(size) || text.empty()) return;
    const float rasterScale =
        settings.rasterScale > 0 && std::isfinite(settings.rasterScale) ? settings.rasterScale : 1;
    const int baked = BakedSizeFor(size * rasterScale);
    const float unit = impl_->Scale(size);                    // layout units per font unit
    // Size 20 at raster scale 1.5 bakes at 30, so perBaked is 20 / 30 and a 15-pixel-wide bitmap
    // covers 10 layout units.
    const float perBaked = size / static_cast<float>(baked);  // layout units per baked pixel

    const std::u32string cps = DecodeUtf8(text);
    const size_t n = cps.size();

    // Bake every glyph first: a bake that grows the atlas moves every earlier glyph, so the UVs are read
    // only once the whole text is in.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const uint64_t before = generation_;
        for (char32_t c : cps) GlyphFor(c, baked);
        if (generation_ == before) break;
    }

    // kern[i] adjusts the gap between characters i - 1 and i, so it is skipped for the first
    // character of a line.
    std::vector<float> advance(n), kern(n, 0.0f);
    for (size_t i = 0; i < n; ++i) {
        const Glyph& g = GlyphFor(cps[i], baked);
        advance[i] = g.advanceUnits * unit;
        if (i > 0 && cps[i - 1] != U'\n' && cps[i] != U'\n')
            kern[i] =
                stbtt_GetGlyphKernAdvance(&impl_->info, GlyphFor(cps[i - 1], baked).index, g.index) * unit;
    }

    // A half-open range; the newline or space that caused the break is in neither line.
    struct Line {
        size_t begin, end;
        float width;
    };
    std::vector<Line> lines;
    auto measure = [&](size_t b, size_t e) {
        while (e > b && cps[e - 1] == U' ') --e;  // trailing spaces do not count for alignment
        float w = 0;
        for (size_t i = b; i < e; ++i) w += advance[i] + (i > b ? kern[i] : 0.0f);
        return w;
    };
    const float maxWidth = settings.box.width;
    const bool wrap = settings.wrap && maxWidth > 0;
    size_t begin = 0;
    size_t lastSpace = std::u32string::npos;
    float width = 0;
    for (size_t i = 0; i < n; ++i) {
        const char32_t c = cps[i];
        if (c == U'\n') {
            lines.push_back({begin, i, measure(begin, i)});
            begin = i + 1, width = 0, lastSpace = std::u32string::npos;
            continue;
        }
        float step = advance[i] + (i > begin ? kern[i] : 0.0f);
        // With letters and space 10 wide and a box of 35, "aa bb" overflows at the first b: the
        // line "aa" is stored and b starts the next. It loops because the carried word may still
        // be too wide. Requiring i > begin leaves at least one character per line, so a tiny box
        // cannot hang it. Spaces may overhang, and the tolerance keeps rounding from wrapping an
        // exact fit.
        while (wrap && c != U' ' && i > begin && width + step > maxWidth + 1e-3f) {
            if (lastSpace != std::u32string::npos && lastSpace >= begin) {
                lines.push_back({begin, lastSpace, measure(begin, lastSpace)});
                begin = lastSpace + 1;
                lastSpace = std::u32string::npos;
                width = measure(begin, i);
            } else {
                // One word wider than the box: break it where it overflows.
                lines.push_back({begin, i, measure(begin, i)});
                begin = i;
                width = 0;
            }
            step = advance[i] + (i > begin ? kern[i] : 0.0f);
        }
        if (c == U' ') lastSpace = i;
        width += step;
    }
    // Runs even when the text ends in a newline, which gives an empty last line. lines is
    // therefore never empty, and size() - 1 below cannot wrap.
    lines.push_back({begin, n, measure(begin, n)});

    const float ascent = Ascent(size), descent = Descent(size);
    const float lineStep = LineHeight(size) * settings.lineSpacing;
    const float blockHeight = ascent - descent + lineStep * static_cast<float>(lines.size() - 1);
    float blockWidth = 0;
    for (const Line& l : lines) blockWidth = std::max(blockWidth, l.width);

    const Rect& box = settings.box;
    // Layout y points up, so the upper alignments start from yMax.
    float top = box.yMax();
    switch (settings.alignment) {
        case TextAlign::MiddleLeft:
        case TextAlign::MiddleCenter:
        case TextAlign::MiddleRight:
            top = box.y + box.height * 0.5f + blockHeight * 0.5f;
            break;
        case TextAlign::LowerLeft:
        case TextAlign::LowerCenter:
        case TextAlign::LowerRight:
            top = box.y + blockHeight;
            break;
        default:
            break;
    }
    const float blockShare = Share(HorizontalOf(settings.alignment));
    // In a 200-wide box a centred block of 100 starts at 50; a 60-wide line in it starts at 50
    // when left-aligned and at 70 when centred.
    const float lineShare = Share(settings.lineAlignment.value_or(HorizontalOf(settings.alignment)));
    // The block (as wide as its widest line) sits in the box, or at the anchor point, by the alignment;
    // each line sits in the block by the line alignment. With both the same, a line simply aligns in the box.
    const float blockLeft = box.x + (box.width - blockWidth) * blockShare;
    // Read after the baking passes, because growing the atlas changes the size that UVs are
    // divided by.
    const float invW = 1.0f / static_cast<float>(atlas_->width),
                invH = 1.0f / static_cast<float>(atlas_->height);
    float minX = 0, maxX = 0;
    for (size_t li = 0; li < lines.size(); ++li) {
        const Line& l = lines[li];
        const float baseline = top - ascent - lineStep * static_cast<float>(li);
        float pen = blockLeft + (blockWidth - l.width) * lineShare;
        if (li == 0 || pen < minX) minX = pen;
        if (li == 0 || pen + l.width > maxX) maxX = pen + l.width;
        for (size_t i = l.begin; i < l.end; ++i) {
            if (i > l.begin) pen += kern[i];
            const Glyph& g = GlyphFor(cps[i], baked);
            if (g.w > 0) {
                GlyphQuad q;
                // Flips the bitmap's downward y: yoff -12 and height 15 at perBaked 1 put the
                // bottom 3 below the baseline and the top 12 above it.
                q.min = Vector2(pen + g.xoff * perBaked,
                                baseline - (g.yoff + static_cast<float>(g.h)) * perBaked);
                q.max = Vector2(q.min.x + static_cast<float>(g.w) * perBaked,
                                q.min.y + static_cast<float>(g.h) * perBaked);
                // Atlas rows count from the top but v from the bottom: y 10 and height 20 in a 512
                // atlas give v from 1 - 30/512 to 1 - 10/512.
                q.uvMin =
                    Vector2(static_cast<float>(g.x) * invW, 1.0f - static_cast<float>(g.y + g.h) * invH);
                q.uvMax =
                    Vector2(static_cast<float>(g.x + g.w) * invW, 1.0f - static_cast<float>(g.y) * invH);
                out.quads.push_back(q);
            }
            pen += advance[i];
        }
    }
    out.lineCount = static_cast<int>(lines.size());
    // Covers the pen range and the font's line metrics, not the inked pixels, so a glyph may reach
    // slightly outside it.
    out.extent = Rect(minX, top - blockHeight, maxX - minX, blockHeight);
}

}  // namespace nl
