/*
 * Turns the canvases of a scene into one list of vertices, indices and draw commands in screen
 * pixels. BuildUiDrawList runs Build, again if a font atlas changed meanwhile; Build picks the
 * root canvases in sorting order and hands each to one Builder. The Builder walks the transform
 * tree depth first, carrying an affine map from layout units to pixels, and cuts each visible
 * graphic into quads or triangles. List order follows the walk, and neighbouring pieces with the
 * same texture share a command.
 */
#include "platform/ui/ui_draw_list.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "platform/scene/game_object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/font.h"
#include "platform/ui/image.h"
#include "platform/ui/raw_image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"

namespace nl {

// Build calls this first on each attempt, so nothing from an abandoned attempt stays in the list.
void UiDrawList::Clear() {
    vertices.clear();
    indices.clear();
    commands.clear();
}

namespace {

constexpr float kPi = 3.14159265358979f;

// A 2D affine map: p -> t + a * p.x + b * p.y.
struct Affine {
    Vector2 a{1, 0}, b{0, 1}, t{0, 0};

    Vector2 Apply(Vector2 p) const {
        return Vector2(t.x + a.x * p.x + b.x * p.y, t.y + a.y * p.x + b.y * p.y);
    }
    // The inner map acts first, so its offset is scaled and turned by this one: a scale of 2 after
    // a shift of (3, 0) has the offset (6, 0) and takes the point (1, 0) to (8, 0).
    Affine Then(const Affine& inner) const {  // this after inner
        Affine r;
        r.a = Vector2(a.x * inner.a.x + b.x * inner.a.y, a.y * inner.a.x + b.y * inner.a.y);
        r.b = Vector2(a.x * inner.b.x + b.x * inner.b.y, a.y * inner.b.x + b.y * inner.b.y);
        r.t = Apply(inner.t);
        return r;
    }
    // No rotation, shear or mirroring: rectangles stay upright rectangles.
    bool Upright() const { return std::fabs(a.y) < 1e-5f && std::fabs(b.x) < 1e-5f && a.x > 0 && b.y > 0; }
    // The square root of the area factor, which rotation does not affect: 2 by 2 gives 2, and 2 by
    // 8 gives 4.
    float Scale() const { return std::sqrt(std::fabs(a.x * b.y - a.y * b.x)); }
};

Affine Translate(Vector2 d) {
    Affine m;
    m.t = d;
    return m;
}

// The object's own rotation and scale in the plane of the screen.
Affine RotationScale(const Transform* t) {
    const Quaternion& q = t->localRotation();
    const Vector3& s = t->localScale();
    // Only x and y of the turned axes are kept, so a turn about the vertical axis narrows the
    // element: 60 degrees leaves half its width. Position is left out because Visit takes it from
    // the layout.
    Vector3 x = q * Vector3(s.x, 0, 0), y = q * Vector3(0, s.y, 0);
    Affine m;
    m.a = Vector2(x.x, x.y);
    m.b = Vector2(y.x, y.y);
    return m;
}

// Twice the signed area of the triangle o, p, q, positive when it runs counter-clockwise with y
// up: (0,0), (1,0), (0,1) gives 1.
float Cross(Vector2 o, Vector2 p, Vector2 q) {
    return (p.x - o.x) * (q.y - o.y) - (p.y - o.y) * (q.x - o.x);
}

// A texture area addressed by fractions; the default covers the whole texture.
struct UvRect {
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    Vector2 At(float fx, float fy) const { return Vector2(u0 + (u1 - u0) * fx, v0 + (v1 - v0) * fy); }
};

// One Builder serves all canvases of a Build. It appends to out_, which must outlive it, while
// tints_ is refilled for each canvas and layout_ is scratch space overwritten by each text.
class Builder {
  public:
    explicit Builder(UiDrawList& out) : out_(out) {}

    void VisitCanvas(Canvas& canvas) {
        tints_.clear();
        // Maps each target graphic to the selectable that tints it, before the walk needs it. A
        // disabled selectable leaves its graphic untinted, and when two name the same graphic the
        // later one found wins.
        for (Selectable* s : canvas.gameObject()->GetComponentsInChildren<Selectable>(false))
            if (s->isActiveAndEnabled())
                if (Graphic* g = s->targetGraphic.get()) tints_[g] = s;
        const float scale = canvas.effectiveScaleFactor();
        Affine root;
        root.a = Vector2(scale, 0);
        root.b = Vector2(0, scale);
        Vector2 pivotAt(0, 0);
        if (RectTransform* rt = canvas.GetComponent<RectTransform>()) {
            Rect r = rt->canvasRect();
            pivotAt = Vector2(r.x + rt->pivot.x * r.width, r.y + rt->pivot.y * r.height);
        }
        // The matrix maps points measured from the pivot. With scale 2 and a canvas rectangle of
        // 400x300 at the origin, a central pivot at (200, 150) lands on pixel (400, 300).
        Visit(*canvas.transform(), root.Then(Translate(pivotAt)), pivotAt, true);
    }

  private:
    // An inactive object hides its whole subtree. A node without a RectTransform draws nothing
    // itself but passes its parent's matrix and pivot on to its children.
    void Visit(Transform& node, const Affine& parentMatrix, Vector2 parentPivot, bool isRoot) {
        GameObject* go = node.gameObject();
        if (!go->activeInHierarchy()) return;
        Affine matrix = parentMatrix;
        Vector2 pivotAt = parentPivot;
        RectTransform* rt = go->GetComponent<RectTransform>();
        // The root is excluded because VisitCanvas has already built its matrix from the scale
        // factor and the pivot.
        if (rt && !isRoot) {
            Rect r = rt->canvasRect();
            pivotAt = Vector2(r.x + rt->pivot.x * r.width, r.y + rt->pivot.y * r.height);
            // The step between the pivots is taken inside the parent's frame, so the parent's turn
            // carries the child along: a child 30 units to the right of a parent turned by 90
            // degrees ends up 30 units above it.
            matrix = parentMatrix.Then(Translate(pivotAt - parentPivot)).Then(RotationScale(&node));
        }
        if (rt) {
            for (const auto& c : go->components()) {
                auto* g = dynamic_cast<Graphic*>(c.get());
                if (!g || !g->enabled()) continue;
                Color color = g->color;
                // Tinted before the alpha test, so a tint that is fully transparent also skips the
                // drawing.
                if (auto it = tints_.find(g); it != tints_.end()) color = color * it->second->CurrentTint();
                if (!(color.a > 0.001f)) continue;  // nothing to see: a cleared fade overlay costs no fill
                const Rect local = rt->rect();
                // Later steps divide by the width and height, so empty rectangles must stop here.
                if (!(local.width > 0) || !(local.height > 0)) continue;
                if (auto* image = dynamic_cast<Image*>(g))
                    DrawImage(*image, local, matrix, Color32(color));
                else if (auto* raw = dynamic_cast<RawImage*>(g))
                    DrawRawImage(*raw, local, matrix, Color32(color));
                else if (auto* text = dynamic_cast<Text*>(g))
                    DrawText(*text, local, matrix, Color32(color));
            }
        }
        // Children follow their parent's own graphics in the list, and siblings keep their order.
        for (Transform* child : node.children()) Visit(*child, matrix, pivotAt, false);
    }

    // ---- geometry ----

    UiDrawCommand& CommandFor(const Texture2D* texture, const RenderTexture* target) {
        // Only the last command may be extended; joining an earlier one would move the piece ahead
        // of those between them. Textures A, A, B, A make three commands.
        if (out_.commands.empty() || out_.commands.back().texture != texture ||
            out_.commands.back().renderTexture != target) {
            UiDrawCommand c;
            c.texture = texture;
            c.renderTexture = target;
            // The start is the present end of the indices, so callers must ask for the command
            // before they append any.
            c.firstIndex = static_cast<uint32_t>(out_.indices.size());
            out_.commands.push_back(c);
        }
        return out_.commands.back();
    }

    // Corners in screen pixels: bottom-left, bottom-right, top-right, top-left (of the local rectangle).
    void Quad(const Vector2 (&p)[4], const Vector2 (&uv)[4], Color32 color, const Texture2D* texture,
              const RenderTexture* target = nullptr) {
        UiDrawCommand& cmd = CommandFor(texture, target);
        const auto base = static_cast<uint32_t>(out_.vertices.size());
        for (int i = 0; i < 4; ++i) out_.vertices.push_back(UiVertex{p[i], uv[i], color});
        // A mirrored element turns its corners clockwise; keep every triangle counter-clockwise.
        const bool flip = Cross(p[0], p[1], p[3]) < 0;
        const uint32_t order[6] = {0, 1, 2, 0, 2, 3};
        const uint32_t flipped[6] = {0, 2, 1, 0, 3, 2};
        // Indices count from the start of the whole vertex list, not from the start of the
        // command.
        for (uint32_t i : flip ? flipped : order) out_.indices.push_back(base + i);
        cmd.indexCount += 6;
    }

    void Triangle(Vector2 a, Vector2 b, Vector2 c, Vector2 ua, Vector2 ub, Vector2 uc, Color32 color,
                  const Texture2D* texture) {
        // Slivers are dropped before CommandFor is called, so they cannot open a command that
        // stays empty.
        if (std::fabs(Cross(a, b, c)) < 1e-6f) return;
        UiDrawCommand& cmd = CommandFor(texture, nullptr);
        const auto base = static_cast<uint32_t>(out_.vertices.size());
        out_.vertices.push_back(UiVertex{a, ua, color});
        out_.vertices.push_back(UiVertex{b, ub, color});
        out_.vertices.push_back(UiVertex{c, uc, color});
        const bool flip = Cross(a, b, c) < 0;
        out_.indices.push_back(base);
        out_.indices.push_back(base + (flip ? 2 : 1));
        out_.indices.push_back(base + (flip ? 1 : 2));
        cmd.indexCount += 3;
    }

    // A local rectangle with its texture area, through `m`.
    void LocalQuad(const Affine& m, float x0, float y0, float x1, float y1, const UvRect& uv, Color32 color,
                   const Texture2D* texture, const RenderTexture* target = nullptr) {
        // Empty and inverted rectangles draw nothing, which DrawSliced relies on for borders of
        // zero width. The test is in local units, so an element mirrored by m still passes.
        if (!(x1 > x0) || !(y1 > y0)) return;
        const Vector2 p[4] = {m.Apply({x0, y0}), m.Apply({x1, y0}), m.Apply({x1, y1}), m.Apply({x0, y1})};
        const Vector2 t[4] = {{uv.u0, uv.v0}, {uv.u1, uv.v0}, {uv.u1, uv.v1}, {uv.u0, uv.v1}};
        Quad(p, t, color, texture, target);
    }

    // ---- images ----

    static bool SpriteUv(const Sprite* sprite, UvRect& uv, const Texture2D*& texture) {
        // Without a sprite the caller's null texture and full UvRect stay as they are.
        if (!sprite) return true;  // a plain rectangle of the colour
        texture = sprite->texture.get();
        if (!texture || texture->width < 1 || texture->height < 1) return false;
        const float w = static_cast<float>(texture->width), h = static_cast<float>(texture->height);
        // Pixels become fractions of the texture: x 32 and width 64 in a texture 128 wide give
        // 0.25 to 0.75.
        uv = UvRect{sprite->rect.x / w, sprite->rect.y / h, sprite->rect.xMax() / w, sprite->rect.yMax() / h};
        return true;
    }

    // Finds the largest rectangle of the sprite's proportions that fits in r, centred. A square
    // sprite in 200x100 becomes 100x100, moved right by 50.
    static Rect PreserveAspect(const Rect& r, const Sprite* sprite) {
        if (!sprite || !(sprite->rect.width > 0) || !(sprite->rect.height > 0)) return r;
        const float spriteAspect = sprite->rect.width / sprite->rect.height;
        if (r.width / r.height > spriteAspect) {
            const float w = r.height * spriteAspect;
            return Rect(r.x + (r.width - w) * 0.5f, r.y, w, r.height);
        }
        const float h = r.width / spriteAspect;
        return Rect(r.x, r.y + (r.height - h) * 0.5f, r.width, h);
    }

    void DrawImage(const Image& image, Rect r, const Affine& m, Color32 color) {
        const Sprite* sprite = image.sprite.get();
        const Texture2D* texture = nullptr;
        UvRect uv;
        if (!SpriteUv(sprite, uv, texture)) return;  // a sprite whose texture is gone shows nothing
        switch (image.type) {
            case ImageType::Sliced:
                // A sliced image without a sprite or border falls through to the plain stretched
                // quad.
                if (sprite && (sprite->border.x > 0 || sprite->border.y > 0 || sprite->border.z > 0 ||
                               sprite->border.w > 0)) {
                    DrawSliced(*sprite, r, uv, m, color, texture);
                    return;
                }
                break;
            case ImageType::Filled:
                // Shrunk before filling, so the fill amount is a fraction of the picture as shown
                // and not of the empty space around it.
                if (image.preserveAspect) r = PreserveAspect(r, sprite);
                DrawFilled(image, r, uv, m, color, texture);
                return;
            default:
                break;  // Simple, and Tiled drawn stretched
        }
        if (image.preserveAspect && image.type == ImageType::Simple) r = PreserveAspect(r, sprite);
        LocalQuad(m, r.x, r.y, r.xMax(), r.yMax(), uv, color, texture);
    }

    void DrawSliced(const Sprite& sprite, const Rect& r, const UvRect& uv, const Affine& m, Color32 color,
                    const Texture2D* texture) {
        // Borders are sprite pixels at 100 pixels per layout unit; when the element is smaller than its
        // two borders they shrink together so the corners still meet.
        const float unitsPerPixel = 100.0f / sprite.pixelsPerUnit;
        // A border of 20 pixels at 200 pixels per unit is 10 layout units wide.
        float l = sprite.border.x * unitsPerPixel, b = sprite.border.y * unitsPerPixel;
        float rr = sprite.border.z * unitsPerPixel, t = sprite.border.w * unitsPerPixel;
        // Both sides shrink by one factor and keep their ratio: 30 and 10 in a width of 20 become
        // 15 and 5, leaving no middle column.
        if (l + rr > r.width && l + rr > 0) {
            const float k = r.width / (l + rr);
            l *= k, rr *= k;
        }
        if (b + t > r.height && b + t > 0) {
            const float k = r.height / (b + t);
            b *= k, t *= k;
        }
        const float tw = static_cast<float>(texture->width), th = static_cast<float>(texture->height);
        const float xs[4] = {r.x, r.x + l, r.xMax() - rr, r.xMax()};
        const float ys[4] = {r.y, r.y + b, r.yMax() - t, r.yMax()};
        // Texture cuts use the full border even when the drawn one was shrunk, so a small element
        // shows its whole corners squeezed instead of cropped.
        const float us[4] = {uv.u0, uv.u0 + sprite.border.x / tw, uv.u1 - sprite.border.z / tw, uv.u1};
        const float vs[4] = {uv.v0, uv.v0 + sprite.border.y / th, uv.v1 - sprite.border.w / th, uv.v1};
        // Cells run from the bottom row up, left to right, and share one texture, so they fall
        // into a single command.
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i)
                LocalQuad(m, xs[i], ys[j], xs[i + 1], ys[j + 1], UvRect{us[i], vs[j], us[i + 1], vs[j + 1]},
                          color, texture);
    }

    void DrawFilled(const Image& image, const Rect& r, const UvRect& uv, const Affine& m, Color32 color,
                    const Texture2D* texture) {
        const float f = image.fillAmount();
        if (f <= 0) return;
        const int origin = image.fillOrigin;
        switch (image.fillMethod) {
            case ImageFillMethod::Horizontal: {
                // Origin 1 fills from the right and other values from the left. A quarter of a
                // width of 200 from the right covers the last 50 units and the texture fractions
                // 0.75 to 1, so the picture is uncovered, not squeezed.
                const bool fromRight = origin == 1;
                const float x0 = fromRight ? r.xMax() - f * r.width : r.x;
                const float x1 = fromRight ? r.xMax() : r.x + f * r.width;
                const float fu0 = (x0 - r.x) / r.width, fu1 = (x1 - r.x) / r.width;
                LocalQuad(m, x0, r.y, x1, r.yMax(), UvRect{uv.At(fu0, 0).x, uv.v0, uv.At(fu1, 0).x, uv.v1},
                          color, texture);
                return;
            }
            case ImageFillMethod::Vertical: {
                // Origin 1 fills downwards from the top, other values upwards from the bottom.
                const bool fromTop = origin == 1;
                const float y0 = fromTop ? r.yMax() - f * r.height : r.y;
                const float y1 = fromTop ? r.yMax() : r.y + f * r.height;
                const float fv0 = (y0 - r.y) / r.height, fv1 = (y1 - r.y) / r.height;
                LocalQuad(m, r.x, y0, r.xMax(), y1, UvRect{uv.u0, uv.At(0, fv0).y, uv.u1, uv.At(0, fv1).y},
                          color, texture);
                return;
            }
            default:
                DrawRadial(image, r, uv, m, color, texture, f);
                return;
        }
    }

    // A radial fill: the part of the rectangle swept by a ray turning about the fill's centre (a corner,
    // an edge's middle or the middle), drawn as a fan through the rectangle's corners.
    void DrawRadial(const Image& image, const Rect& r, const UvRect& uv, const Affine& m, Color32 color,
                    const Texture2D* texture, float f) {
        // The origin indexes tables of four entries, so it is clamped first.
        const int origin = std::clamp(image.fillOrigin, 0, 3);
        Vector2 centre = r.center();
        float sweep = 360, start = 0;  // degrees, counter-clockwise from +x
        // Positions in the sweep are degrees counted up from 0 at the start; dir turns them into
        // real angles for either direction.
        const float dir = image.fillClockwise ? -1.0f : 1.0f;
        if (image.fillMethod == ImageFillMethod::Radial360) {
            static constexpr float kStart[4] = {-90, 0, 90, 180};  // bottom, right, top, left
            start = kStart[origin];
        } else {
            float middle = 0;  // the direction into the rectangle, halfway through the sweep
            if (image.fillMethod == ImageFillMethod::Radial90) {
                sweep = 90;
                static constexpr float kMiddle[4] = {45, -45, -135,
                                                     135};  // bottom-left, top-left, top-right, bottom-right
                const Vector2 corners[4] = {
                    {r.x, r.y}, {r.x, r.yMax()}, {r.xMax(), r.yMax()}, {r.xMax(), r.y}};
                centre = corners[origin];
                middle = kMiddle[origin];
            } else {
                sweep = 180;
                static constexpr float kMiddle[4] = {90, 0, -90, 180};  // bottom, left, top, right
                const Vector2 edges[4] = {{r.center().x, r.y},
                                          {r.x, r.center().y},
                                          {r.center().x, r.yMax()},
                                          {r.xMax(), r.center().y}};
                centre = edges[origin];
                middle = kMiddle[origin];
            }
            // Backs off half the sweep from the middle, so both directions cover the same area.
            // For the bottom-left corner the middle is 45: counter-clockwise runs from 0 to 90,
            // clockwise from 90 to 0.
            start = middle - dir * sweep * 0.5f;
        }
        const float amount = f * sweep;
        // Finds where a ray from the centre leaves the rectangle, as the nearest of the sides it
        // heads for.
        auto boundary = [&](float degrees) {
            const float a = degrees * kPi / 180.0f;
            const Vector2 d(std::cos(a), std::sin(a));
            float t = 1e30f;
            // Directions within the tolerance count as parallel to a side. Without it, the
            // rounding error in the sine of 180 degrees would make a centre on the bottom edge
            // meet that edge at distance 0 and collapse the ray.
            if (d.x > 1e-6f) t = std::min(t, (r.xMax() - centre.x) / d.x);
            if (d.x < -1e-6f) t = std::min(t, (r.x - centre.x) / d.x);
            if (d.y > 1e-6f) t = std::min(t, (r.yMax() - centre.y) / d.y);
            if (d.y < -1e-6f) t = std::min(t, (r.y - centre.y) / d.y);
            Vector2 p(centre.x + d.x * t, centre.y + d.y * t);
            return Vector2(std::clamp(p.x, r.x, r.xMax()), std::clamp(p.y, r.y, r.yMax()));
        };
        // The sweep's stops: its start, every corner it passes, its end.
        std::vector<float> stops{0.0f};
        const Vector2 corners[4] = {{r.x, r.y}, {r.xMax(), r.y}, {r.xMax(), r.yMax()}, {r.x, r.yMax()}};
        for (const Vector2& c : corners) {
            const Vector2 d = c - centre;
            // In a quarter fill one corner is the centre itself and has no direction.
            if (std::fabs(d.x) < 1e-4f && std::fabs(d.y) < 1e-4f) continue;
            float rel = dir * (std::atan2(d.y, d.x) * 180.0f / kPi - start);
            // Wraps the angle into 0 up to 360, so -90 becomes 270.
            rel = std::fmod(std::fmod(rel, 360.0f) + 360.0f, 360.0f);
            // Only corners strictly inside the sweep count. Half a full circle from the bottom of
            // a square, counter-clockwise, passes corners at 45 and 135, while those at 225 and
            // 315 lie beyond 180; the stops 0, 45, 135, 180 give three triangles.
            if (rel > 1e-3f && rel < amount - 1e-3f) stops.push_back(rel);
        }
        stops.push_back(amount);
        // The corners were found in rectangle order, not in sweep order.
        std::sort(stops.begin(), stops.end());
        auto uvAt = [&](Vector2 p) { return uv.At((p.x - r.x) / r.width, (p.y - r.y) / r.height); };
        const Vector2 c = m.Apply(centre), uc = uvAt(centre);
        // Between neighbouring stops the outline follows a single side, so one triangle covers
        // that part exactly.
        for (size_t i = 0; i + 1 < stops.size(); ++i) {
            const Vector2 p0 = boundary(start + dir * stops[i]), p1 = boundary(start + dir * stops[i + 1]);
            Triangle(c, m.Apply(p0), m.Apply(p1), uc, uvAt(p0), uvAt(p1), color, texture);
        }
    }

    void DrawRawImage(const RawImage& raw, const Rect& r, const Affine& m, Color32 color) {
        const RenderTexture* target = raw.renderTexture.get();
        // A render texture takes precedence; with neither set, the rectangle is drawn in plain
        // colour.
        const Texture2D* texture = target ? nullptr : raw.texture.get();
        const Rect& u = raw.uvRect;
        LocalQuad(m, r.x, r.y, r.xMax(), r.yMax(), UvRect{u.x, u.y, u.xMax(), u.yMax()}, color, texture,
                  target);
    }

    // ---- text ----

    // Cuts a glyph to `box`, keeping its texture mapping; false when nothing is left.
    static bool Clip(GlyphQuad& q, const Rect& box) {
        const float x0 = std::max(q.min.x, box.x), x1 = std::min(q.max.x, box.xMax());
        const float y0 = std::max(q.min.y, box.y), y1 = std::min(q.max.y, box.yMax());
        // An overlap also proves that the glyph has a size, which the divisions below need.
        if (!(x1 > x0) || !(y1 > y0)) return false;
        const float w = q.max.x - q.min.x, h = q.max.y - q.min.y;
        const Vector2 du = q.uvMax - q.uvMin;
        GlyphQuad c;
        c.min = Vector2(x0, y0);
        c.max = Vector2(x1, y1);
        // The texture edge moves in proportion: a glyph from 0 to 10 cut at 4, with u from 0.2 to
        // 0.3, now starts at 0.24.
        c.uvMin = Vector2(q.uvMin.x + du.x * (x0 - q.min.x) / w, q.uvMin.y + du.y * (y0 - q.min.y) / h);
        c.uvMax = Vector2(q.uvMin.x + du.x * (x1 - q.min.x) / w, q.uvMin.y + du.y * (y1 - q.min.y) / h);
        q = c;
        return true;
    }

    void DrawText(const Text& text, const Rect& box, const Affine& m, Color32 color) {
        if (text.text.empty()) return;
        Font* font = text.fontStyle == FontStyle::Bold ? Font::DefaultBold() : Font::Default();
        if (!font) return;
        TextLayoutSettings s;
        s.pixelSize = static_cast<float>(text.fontSize);
        s.lineSpacing = text.lineSpacing;
        s.alignment = text.alignment;
        s.box = box;
        // Passes on how many pixels one layout unit covers, so size 14 under a scale of 2 is drawn
        // at 28 pixels.
        s.rasterScale = m.Scale();
        font->Layout(text.text, s, layout_);
        // Fetched after Layout, which may bake new glyphs into the atlas.
        const Texture2D* atlas = font->atlas();
        const bool upright = m.Upright();
        // Upright text is clipped and snapped in screen pixels, so glyphs baked at the drawn size land on
        // whole pixels and stay crisp.
        Rect screenBox = box;
        if (upright) {
            const Vector2 lo = m.Apply(box.position()), hi = m.Apply(Vector2(box.xMax(), box.yMax()));
            screenBox = Rect::MinMaxRect(lo.x, lo.y, hi.x, hi.y);
        }
        for (GlyphQuad q : layout_.quads) {
            if (upright) {
                q.min = m.Apply(q.min);
                q.max = m.Apply(q.max);
                // The left and top edges go to whole pixels and both corners move by the same
                // shift, so the size is kept: 10.3 to 18.3 becomes 10 to 18.
                const Vector2 shift(std::round(q.min.x) - q.min.x, std::round(q.max.y) - q.max.y);
                q.min = q.min + shift;
                q.max = q.max + shift;
                // Clipped after snapping, so a rounded glyph cannot stick out of the box.
                if (!Clip(q, screenBox)) continue;
                const Vector2 p[4] = {q.min, {q.max.x, q.min.y}, q.max, {q.min.x, q.max.y}};
                const Vector2 t[4] = {q.uvMin, {q.uvMax.x, q.uvMin.y}, q.uvMax, {q.uvMin.x, q.uvMax.y}};
                Quad(p, t, color, atlas);
            } else {
                // Turned or mirrored text is cut in layout units, where its box is still an
                // upright rectangle.
                if (!Clip(q, box)) continue;
                LocalQuad(m, q.min.x, q.min.y, q.max.x, q.max.y,
                          UvRect{q.uvMin.x, q.uvMin.y, q.uvMax.x, q.uvMax.y}, color, atlas);
            }
        }
    }

    UiDrawList& out_;
    std::unordered_map<const Graphic*, const Selectable*> tints_;
    TextLayout layout_;
};

void Build(const std::vector<Canvas*>& canvases, int width, int height, UiDrawList& out) {
    out.Clear();
    out.screenWidth = width;
    out.screenHeight = height;
    std::vector<Canvas*> roots;
    for (Canvas* c : canvases) {
        // A canvas nested in another gets no pass of its own, because the walk of its root reaches
        // it as an ordinary node.
        if (!c || c->destroyed() || !c->isActiveAndEnabled() || !c->isRootCanvas()) continue;
        if (c->renderMode == CanvasRenderMode::WorldSpace) continue;
        // A canvas listed twice is drawn once.
        if (std::find(roots.begin(), roots.end(), c) == roots.end()) roots.push_back(c);
    }
    // Lower orders come first, and the stable sort keeps canvases of equal order as they were
    // given.
    std::stable_sort(roots.begin(), roots.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    Builder builder(out);
    for (Canvas* c : roots) {
        // The size has to be set before VisitCanvas reads the scale factor and the rectangles.
        c->SetScreenSize(width, height);
        builder.VisitCanvas(*c);
    }
}

}  // namespace

void BuildUiDrawList(const std::vector<Canvas*>& canvases, int screenWidth, int screenHeight,
                     UiDrawList& out) {
    // A glyph bake that grows an atlas moves every glyph baked before it, so texts laid out earlier in
    // the same list would sample the wrong places: build again (the glyphs are all in by then).
    Font* fonts[2] = {Font::Default(), Font::DefaultBold()};
    // Ends at the first pass that leaves both generations unchanged: 4 before and 5 after calls
    // for another pass, 5 and 5 returns. After three passes the last list stands.
    for (int attempt = 0; attempt < 3; ++attempt) {
        uint64_t before[2] = {fonts[0] ? fonts[0]->generation() : 0, fonts[1] ? fonts[1]->generation() : 0};
        Build(canvases, screenWidth, screenHeight, out);
        if ((!fonts[0] || fonts[0]->generation() == before[0]) &&
            (!fonts[1] || fonts[1]->generation() == before[1]))
            return;
    }
}

}  // namespace nl
