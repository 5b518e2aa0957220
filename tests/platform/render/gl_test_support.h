// A hidden window with an OpenGL context on SDL's offscreen driver, a fresh engine and a GlRenderer per
// test, and small scene builders (boxes, quads, cameras) for the render tests. Every test fails if the
// driver reported an OpenGL error.
#pragma once

#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/app/window.h"
#include "platform/render/camera.h"
#include "platform/render/gl_renderer.h"
#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/render_settings.h"
#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"

namespace nl::gltest {

constexpr int kWidth = 160;
constexpr int kHeight = 120;

// One window for the whole test program: making and dropping GL contexts per test is slow on llvmpipe.
inline Window* SharedWindow(std::string& error) {
    static std::unique_ptr<Window> window;
    static std::string why;
    static bool tried = false;
    if (!tried) {
        tried = true;
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        window = CreateSdlWindow(
            WindowConfig{.width = kWidth, .height = kHeight, .vsync = false, .hidden = true}, why);
    }
    error = why;
    // A test that opened and closed a window of its own leaves no context current; take ours back.
    if (window && !window->MakeCurrent()) error = "the shared window's OpenGL context cannot be made current";
    return window.get();
}

inline std::filesystem::path ShaderFolder() {
    return std::filesystem::path(NITROLAP_SOURCE_ASSETS) / "shaders";
}

// A cube of edge `size` around the origin, 24 vertices with face normals, front faces outward.
inline std::shared_ptr<Mesh> MakeBoxMesh(float size = 1) {
    auto mesh = std::make_shared<Mesh>();
    mesh->name = "Box";
    std::vector<Vector3> v, n;
    std::vector<Vector2> uv;
    std::vector<int> t;
    const Vector3 normals[6] = {Vector3::right, -Vector3::right,  Vector3::up,
                                -Vector3::up,   Vector3::forward, -Vector3::forward};
    for (const Vector3& normal : normals) {
        const Vector3 u = std::fabs(normal.y) > 0.5f ? Vector3::right : Vector3::up;
        const Vector3 w = Vector3::Cross(normal, u);
        const Vector3 c = normal * (size * 0.5f);
        const Vector3 hu = u * (size * 0.5f), hw = w * (size * 0.5f);
        const int first = static_cast<int>(v.size());
        for (const Vector3& p : {c - hu - hw, c - hu + hw, c + hu + hw, c + hu - hw}) {
            v.push_back(p);
            n.push_back(normal);
        }
        uv.insert(uv.end(), {Vector2(0, 0), Vector2(0, 1), Vector2(1, 1), Vector2(1, 0)});
        t.insert(t.end(), {first, first + 2, first + 1, first, first + 3, first + 2});
    }
    mesh->SetVertices(v);
    mesh->SetNormals(n);
    mesh->SetUVs(uv);
    mesh->SetTriangles(t);
    mesh->RecalculateBounds();
    return mesh;
}

// A square of edge `size` in the x-y plane facing -z (seen by a camera looking along +z).
inline std::shared_ptr<Mesh> MakeQuadMesh(float size = 1) {
    auto mesh = std::make_shared<Mesh>();
    mesh->name = "Quad";
    const float h = size * 0.5f;
    mesh->SetVertices({Vector3(-h, -h, 0), Vector3(-h, h, 0), Vector3(h, h, 0), Vector3(h, -h, 0)});
    mesh->SetNormals({-Vector3::forward, -Vector3::forward, -Vector3::forward, -Vector3::forward});
    mesh->SetUVs({Vector2(0, 0), Vector2(0, 1), Vector2(1, 1), Vector2(1, 0)});
    mesh->SetTriangles({0, 1, 2, 0, 2, 3});
    mesh->RecalculateBounds();
    return mesh;
}

struct Rgba {
    int r = 0, g = 0, b = 0, a = 0;
};

class GlRenderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        window_ = SharedWindow(error);
        if (!window_) GTEST_SKIP() << "no OpenGL window: " << error;
        renderer_ = GlRenderer::Create(ShaderFolder(), error);
        ASSERT_TRUE(renderer_) << error;
        renderer_->SetScreenSize(window_->drawableWidth(), window_->drawableHeight());
        engine_.AddService(renderer_.get());
    }
    void TearDown() override {
        if (!renderer_) return;
        EXPECT_EQ(renderer_->glErrorCount(), 0) << "the driver reported OpenGL errors (see the log)";
        engine_.RemoveService(renderer_.get());
        materials_.clear();
    }

    Material* MakeMaterial(const std::string& shader, Color color) {
        auto m = std::make_unique<Material>();
        m->shader = shader;
        m->color = color;
        materials_.push_back(std::move(m));
        return materials_.back().get();
    }

    GameObject* MakeObject(const std::string& name, std::shared_ptr<Mesh> mesh, Material* material,
                           Vector3 position, Transform* parent = nullptr) {
        GameObject* go = GameObject::Create(name);
        if (parent) go->transform()->SetParent(parent, false);
        go->transform()->SetLocalPosition(position);
        go->AddComponent<MeshFilter>()->SetMesh(std::move(mesh));
        go->AddComponent<MeshRenderer>()->SetMaterial(material);
        return go;
    }

    // A camera at `position` looking along +z, clearing to a solid colour unless told otherwise.
    Camera* MakeCamera(const std::string& name, Vector3 position, Color background = Color(0, 0, 1, 1)) {
        GameObject* go = GameObject::Create(name);
        go->transform()->SetPosition(position);
        auto* c = go->AddComponent<Camera>();
        c->clearFlags = CameraClearFlags::SolidColor;
        c->backgroundColor = background;
        return c;
    }

    Light* MakeSun(Vector3 euler = Vector3(50, 30, 0)) {
        GameObject* go = GameObject::Create("Sun");
        go->transform()->SetEulerAngles(euler);
        return go->AddComponent<Light>();
    }

    // No fog, so colours read back as they were drawn.
    RenderSettings* MakeClearAir() {
        auto* s = GameObject::Create("RenderSettings")->AddComponent<RenderSettings>();
        s->fog = false;
        return s;
    }

    // One game frame drawn at once (immediate mode), then the screen read back.
    void DrawFrame() {
        engine_.RunFrame(0.02f);
        Capture();
    }
    void Capture() { ASSERT_TRUE(renderer_->ReadScreen(width_, height_, pixels_)); }
    // (x, y) in pixels from the top-left.
    Rgba Pixel(int x, int y) const {
        const size_t i = (static_cast<size_t>(y) * width_ + x) * 4;
        return {pixels_[i], pixels_[i + 1], pixels_[i + 2], pixels_[i + 3]};
    }
    Rgba Centre() const { return Pixel(width_ / 2, height_ / 2); }
    void WritePng(const std::string& name) const {
        const auto file = std::filesystem::temp_directory_path() / ("nitrolap_" + name + ".png");
        stbi_write_png(file.string().c_str(), width_, height_, 4, pixels_.data(), width_ * 4);
    }

    Engine engine_;
    Window* window_ = nullptr;
    std::unique_ptr<GlRenderer> renderer_;
    std::vector<std::unique_ptr<Material>> materials_;
    int width_ = 0, height_ = 0;
    std::vector<uint8_t> pixels_;
};

}  // namespace nl::gltest
