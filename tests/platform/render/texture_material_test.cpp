// Textures from PNG files and materials from material files, through the resources folder.
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include "platform/core/log.h"
#include "platform/render/material.h"
#include "platform/render/texture2d.h"
#include "platform/scene/resources.h"
#include "platform/scene/scene_test_support.h"

namespace nl {
namespace {

using ::testing::HasSubstr;

// A 2 × 2 PNG: red, green / blue, half-transparent white.
std::string TinyPng() {
    const unsigned char pixels[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128};
    std::string out;
    // stb passes the pointer given after the callback back as ctx, here the address of out.
    // Appending works however many pieces the data arrives in. The final 8 is the row stride: 2
    // pixels × 4 bytes.
    stbi_write_png_to_func([](void* ctx, void* data, int size) { static_cast<std::string*>(ctx)->append(static_cast<char*>(data), size); },
                           &out, 2, 2, 4, pixels, 8);
    return out;
}

class TextureMaterialTest : public scenetest::SceneTest {
protected:
    Resources& resources() { return engine().resources(); }
};

TEST_F(TextureMaterialTest, PngLoadsAsRgbaOnceAndBadFilesSayWhy) {
    const std::string png = TinyPng();
    ASSERT_FALSE(png.empty());
    WriteAsset("resources/Textures/Asphalt.png", png);
    // Two kinds of bad file with different messages: this one does not begin like a PNG at all,
    // while the next has a proper start and breaks off halfway.
    WriteAsset("resources/Textures/Text.png", "hello");
    WriteAsset("resources/Textures/Cut.png", png.substr(0, png.size() / 2));

    std::string error;
    // The path leaves out the extension, and its last part becomes the texture's name.
    Texture2D* t = resources().Load<Texture2D>("Textures/Asphalt", &error);
    ASSERT_NE(t, nullptr) << error;
    EXPECT_EQ(t->name, "Asphalt");
    EXPECT_EQ(t->width, 2);
    EXPECT_EQ(t->height, 2);
    EXPECT_EQ(t->GetPixel(0, 0), Color32(255, 0, 0, 255));
    // Alpha comes through as stored, and the white is not darkened by it.
    EXPECT_EQ(t->GetPixel(1, 1), Color32(255, 255, 255, 128));
    // x = -5 becomes 0 and y = 9 becomes 1, the last row, which holds the blue pixel.
    EXPECT_EQ(t->GetPixel(-5, 9), Color32(0, 0, 255, 255)) << "coordinates clamp";
    EXPECT_EQ(resources().Load<Texture2D>("Textures/Asphalt"), t) << "one object per path";

    const struct {
        const char* path;
        const char* message;
    } bad[] = {{"Textures/Text", "not a PNG file"}, {"Textures/Cut", "cannot decode"}, {"Textures/None", "no such resource"}};
    for (const auto& b : bad) {
        EXPECT_EQ(resources().Load<Texture2D>(b.path, &error), nullptr) << b.path;
        // The error must name the resource as the caller wrote it, next to the reason.
        EXPECT_THAT(error, HasSubstr(b.path));
        EXPECT_THAT(error, HasSubstr(b.message));
    }
}

TEST_F(TextureMaterialTest, CreateAndSetPixel) {
    auto t = Texture2D::Create("Grass", 3, 2, Color32(0, 128, 0, 255));
    ASSERT_NE(t, nullptr);
    // 3 × 2 pixels at four bytes each.
    EXPECT_EQ(t->rgba.size(), 24u);
    // The last pixel that exists; one step further in x is already outside.
    t->SetPixel(2, 1, Color32(1, 2, 3, 4));
    t->SetPixel(3, 0, Color32(9, 9, 9, 9));  // outside: ignored
    EXPECT_EQ(t->GetPixel(2, 1), Color32(1, 2, 3, 4));
    EXPECT_EQ(t->GetPixel(0, 0), Color32(0, 128, 0, 255));
    LogCapture log;
    // A side of zero and a side over the size limit both give null and one logged error each.
    EXPECT_EQ(Texture2D::Create("Huge", 0, 5), nullptr);
    EXPECT_EQ(Texture2D::Create("Huge", 20000, 5), nullptr);
    EXPECT_EQ(log.Count(LogLevel::Error), 2u);
}

TEST_F(TextureMaterialTest, MaterialFilesLoadWithTheirTextureAndBadOnesNameTheMistake) {
    WriteAsset("resources/Textures/Asphalt.png", TinyPng());
    WriteAsset("resources/Materials/Road.mat.json",
               R"({"shader": "Transparent/Diffuse", "color": "#FF000080", "mainTexture": "Textures/Asphalt",
                   "floats": {"_Glossiness": 0.25}})");
    std::string error;
    Material* m = resources().Load<Material>("Materials/Road", &error);
    ASSERT_NE(m, nullptr) << error;
    EXPECT_EQ(m->name, "Road");
    EXPECT_EQ(m->shader, "Transparent/Diffuse");
    // The eight-digit form ends in alpha: hex 80 is 128, so alpha is 128 / 255, about 0.502.
    EXPECT_TRUE(ApproxEqual(m->color, Color(1, 0, 0, 128 / 255.0f)));
    // The material's texture comes through the same cache, so it is the very object a direct load
    // returns.
    EXPECT_EQ(m->mainTexture.get(), resources().Load<Texture2D>("Textures/Asphalt"));
    EXPECT_EQ(m->mainTexture.path, "Textures/Asphalt");
    EXPECT_FLOAT_EQ(m->GetFloat("_Glossiness"), 0.25f);
    // The second argument is what comes back for a name that was never set.
    EXPECT_FLOAT_EQ(m->GetFloat("_Missing", 7), 7);

    // A clone has float values of its own, so setting 1 on it leaves the original at 0.25, but it
    // shares the texture object.
    auto copy = m->Clone();
    copy->SetFloat("_Glossiness", 1);
    EXPECT_EQ(copy->name, "Road (Instance)");
    EXPECT_FLOAT_EQ(m->GetFloat("_Glossiness"), 0.25f);
    EXPECT_EQ(copy->mainTexture.get(), m->mainTexture.get());

    // Two documents that are no JSON object, then one mistake per file: an unknown key, a colour
    // with two parts, digits that are not hex, a shader of the wrong type, a texture that does not
    // exist, and a float given as text. The message has to quote the key or value at fault.
    const struct {
        const char* json;
        const char* message;
    } bad[] = {
        {"{", "not valid JSON"},
        {"[]", "expected a JSON object"},
        {R"({"colour": [1, 1, 1]})", "unknown key \"colour\""},
        {R"({"color": [1, 1]})", "\"color\""},
        {R"({"color": "#GG0000"})", "#GG0000"},
        {R"({"shader": 3})", "\"shader\""},
        {R"({"mainTexture": "Textures/Nope"})", "Textures/Nope"},
        {R"({"floats": {"_Cutoff": "half"}})", "\"_Cutoff\""},
    };
    int i = 0;
    for (const auto& b : bad) {
        // A path of its own for every case, so each load reads the file just written.
        const std::string path = "Materials/Bad" + std::to_string(i++);
        WriteAsset("resources/" + path + ".mat.json", b.json);
        EXPECT_EQ(resources().Load<Material>(path, &error), nullptr) << b.json;
        EXPECT_THAT(error, HasSubstr(path));
        EXPECT_THAT(error, HasSubstr(b.message));
    }
}

}  // namespace
}  // namespace nl
