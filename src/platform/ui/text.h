// A line or block of interface text: the HUD read-outs, titles, results rows.
#pragma once

#include <string>

#include "platform/render/text_mesh.h"
#include "platform/ui/graphic.h"

namespace nl {

enum class FontStyle { Normal, Bold };
NL_ENUM(FontStyle, Normal, Bold)

class Text : public Graphic {
    NL_COMPONENT(Text, Graphic)

public:
    std::string text;
    int fontSize = 14;  ///< layout units
    TextAlign alignment = TextAlign::UpperLeft;
    float lineSpacing = 1;  ///< multiple of the line height
    FontStyle fontStyle = FontStyle::Normal;

    static void Reflect(TypeBuilder<Text>& t) {
        t.Field("text", &Text::text)
            .Field("fontSize", &Text::fontSize)
            .Field("alignment", &Text::alignment)
            .Field("lineSpacing", &Text::lineSpacing)
            .Field("fontStyle", &Text::fontStyle)
            .Method("SetText", &Text::SetText)
            .AllowMultiple(false);
    }

    // For scene controls (an input field echoing into a label).
    void SetText(std::string value) { text = std::move(value); }
};

}  // namespace nl
