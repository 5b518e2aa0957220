/*
 * Sweeps the alpha of the Text on its own object and leaves the other colour channels alone.
 */
#include "ui/text_alpha.h"

#include "platform/core/mathf.h"
#include "platform/core/time.h"
#include "platform/ui/text.h"

namespace nl {

NL_REGISTER_COMPONENT(TextAlpha, 0)

void TextAlpha::Reflect(TypeBuilder<TextAlpha>& t) {
    t.Field("fadeSpeed", &TextAlpha::fadeSpeed).Field("text", &TextAlpha::text);
}

void TextAlpha::Start() {
    text = GetComponent<Text>();
}

// At a fadeSpeed of 2 one full blink lasts a second.
void TextAlpha::Update() {
    if (!text || !text->enabled() || text->text.empty()) return;
    // A triangle wave 0 -> 1 -> 0 of real time.
    text->color.a = Mathf::PingPong(Time::unscaledTime() * fadeSpeed, 1);
}

}  // namespace nl
