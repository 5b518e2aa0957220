// The interface, drawn last over every camera: the draw list of the screen canvases in pixels through an
// orthographic projection, blended, without depth, one call per command.
#include <epoxy/gl.h>

#include "platform/render/gl_renderer.h"
#include "platform/ui/ui_draw_list.h"

namespace nl {

// Builds one draw list from the canvases, uploads its vertices and indices once, then walks the
// commands, each drawing its own index range with its own texture. Vertices are converted in a
// member vector, so its storage carries over between calls. The pass targets framebuffer 0 and
// changes blend, depth and cull state; the tail sets fixed values again, not whatever was set
// before.
void GlRenderer::DrawInterface(const std::vector<Canvas*>& canvases) {
    if (canvases.empty()) return;
    UiDrawList& list = uiList_;
    BuildUiDrawList(canvases, screenWidth(), screenHeight(), list);
    if (list.indices.empty() || list.commands.empty()) return;
    uiVertices_.resize(list.vertices.size());
    for (size_t i = 0; i < list.vertices.size(); ++i) {
        const UiVertex& u = list.vertices[i];
        uiVertices_[i] = {{u.position.x, u.position.y, 0},
                          {0, 0, 1},
                          {u.uv.x, u.uv.y},
                          {u.color.r, u.color.g, u.color.b, u.color.a}};
    }
    UploadGeometry(uiMesh_, uiVertices_.data(), uiVertices_.size() * sizeof(UiGpuVertex), list.indices.data(),
                   list.indices.size(), true);

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, screenWidth(), screenHeight());
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    // Alpha has its own factors so an opaque target stays opaque: source alpha 0.5 over 1 gives
    // 0.5 + 0.5 = 1, where GL_SRC_ALPHA would give 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    const ProgramInfo& p = programs_[kUi];
    glUseProgram(p.id);
    const Matrix4x4 projection =
        Matrix4x4::Ortho(0, static_cast<float>(screenWidth()), 0, static_cast<float>(screenHeight()), -1, 1);
    glUniformMatrix4fv(p.viewProj, 1, GL_FALSE, projection.m);
    glBindVertexArray(uiMesh_.vao);
    BindInstanceAttributes(0);
    glActiveTexture(GL_TEXTURE0);
    const uint32_t total = static_cast<uint32_t>(list.indices.size());
    for (const UiDrawCommand& c : list.commands) {
        // Subtracting cannot wrap once firstIndex is below total. With total 12, first 6 and count
        // 9, 9 > 6 skips the command.
        if (c.indexCount == 0 || c.firstIndex >= total || c.indexCount > total - c.firstIndex) continue;
        unsigned texture = whiteTexture_;
        if (c.renderTexture) {
            const unsigned id = TextureFor(c.renderTexture);
            // A render texture without an id keeps the white one.
            if (id) texture = id;
        } else if (c.texture) {
            texture = TextureFor(c.texture);
        }
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture);
        // The last argument is a byte offset: first index 6 means 24.
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(c.indexCount), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(static_cast<uintptr_t>(c.firstIndex) * sizeof(uint32_t)));
        ++stats_.drawCalls;
        stats_.triangles += c.indexCount / 3;
    }
    glBindVertexArray(0);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
}

}  // namespace nl
