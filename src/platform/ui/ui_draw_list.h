// The interface as triangles: every screen canvas's visible images, raw images and texts turned into
// one vertex list in screen pixels, with one draw command per run of quads that share a texture. Built
// without any graphics API, so what the interface shows can be checked headless; the renderer only
// uploads the list and issues the commands.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/color.h"
#include "platform/core/math.h"

namespace nl {

class Canvas;
class RenderTexture;
class Texture2D;

struct UiVertex {
    Vector2 position;  ///< pixels from the screen's bottom-left
    Vector2 uv;        // v = 0 at the texture's bottom row
    Color32 color;
};

struct UiDrawCommand {
    // At most one of the two; neither: plain white (vertex colour only).
    const Texture2D* texture = nullptr;
    const RenderTexture* renderTexture = nullptr;
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0;
};

struct UiDrawList {
    int screenWidth = 0, screenHeight = 0;
    std::vector<UiVertex> vertices;
    std::vector<uint32_t> indices;  // triangles, counter-clockwise on screen
    std::vector<UiDrawCommand> commands;

    void Clear();
};

// Walks the active hierarchy of each enabled root screen canvas (lower sortingOrder first; children
// after parents, later siblings on top) and fills `out`. Also tells each canvas the screen size, so
// its layout matches what is drawn. World-space canvases are left to the world renderer.
void BuildUiDrawList(const std::vector<Canvas*>& canvases, int screenWidth, int screenHeight,
                     UiDrawList& out);

}  // namespace nl
