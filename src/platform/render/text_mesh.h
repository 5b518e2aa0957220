// Text placed in the world, such as the speed and gear read-outs on a car's dashboard. The renderer
// builds the glyphs; this is the state it reads and the game writes.
#pragma once

#include <string>

#include "platform/core/color.h"
#include "platform/scene/component.h"
#include "platform/scene/component_macros.h"

namespace nl {

// Where a block of text sits relative to its anchor point (3D text) or its rectangle (interface text).
enum class TextAlign { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };
NL_ENUM(TextAlign, UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft,
        LowerCenter, LowerRight)

// How the lines of a multi-line text line up with each other.
enum class TextLineAlignment { Left, Center, Right };
NL_ENUM(TextLineAlignment, Left, Center, Right)

class TextMesh : public Component {
    NL_COMPONENT(TextMesh, Component)

public:
    std::string text;
    Color color = Color::white;
    float characterSize = 1;  ///< world units per font-size unit of glyph height
    int fontSize = 0;         // 0: the font's own size
    float lineSpacing = 1;    ///< multiple of the line height
    TextAlign anchor = TextAlign::UpperLeft;
    TextLineAlignment alignment = TextLineAlignment::Left;

    static void Reflect(TypeBuilder<TextMesh>& t) {
        t.Field("text", &TextMesh::text)
            .Field("color", &TextMesh::color)
            .Field("characterSize", &TextMesh::characterSize)
            .Field("fontSize", &TextMesh::fontSize)
            .Field("lineSpacing", &TextMesh::lineSpacing)
            .Field("anchor", &TextMesh::anchor)
            .Field("alignment", &TextMesh::alignment)
            .AllowMultiple(false);
    }
};

}  // namespace nl
