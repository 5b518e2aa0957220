// Model files: what a glb turns into (meshes, sub-meshes, materials, nodes in our frame), damaged files,
// the mesh field of a scene file, and the shipped cars wearing their models.
#include "platform/render/model.h"

#include <gtest/gtest.h>

#include <cstring>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/render/mesh.h"
#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"
#include "platform/scene/resources.h"
#include "platform/scene/scene_file.h"
#include "platform/scene/scene_test_support.h"
#include "platform/scene/transform.h"

namespace nl {
namespace {

using nlohmann::json;

// A glTF binary put together by hand: float and index accessors over one buffer.
class GlbWriter {
  public:
    // The accessor count is in elements, not floats: nine floats as VEC3 make 3. Only VEC2 and
    // VEC3 are told apart and the rest is divided by four, so pass VEC2, VEC3 or VEC4, with a
    // whole number of elements.
    int Floats(const std::vector<float>& v, const char* type) {
        const int count = static_cast<int>(v.size()) / (std::strcmp(type, "VEC2") == 0   ? 2
                                                        : std::strcmp(type, "VEC3") == 0 ? 3
                                                                                         : 4);
        return Add(v.data(), v.size() * 4, 5126, count, type);
    }
    // Returns the accessor's index like Floats. Three indices take 6 bytes, so the next array
    // added after them starts two padding bytes later.
    int Indices(const std::vector<uint16_t>& v) {
        return Add(v.data(), v.size() * 2, 5123, static_cast<int>(v.size()), "SCALAR");
    }
    // Callers add meshes, materials and nodes here directly, next to the bufferViews and accessors
    // that Add fills. Leave the buffers key alone, because Bytes overwrites it.
    json doc = {{"asset", {{"version", "2.0"}}}};

    // Lays out a 12-byte header, then the JSON chunk and the binary chunk, each behind its own
    // 8-byte length and type. Call it after the last Floats or Indices, since the buffer's size is
    // fixed here. Both chunks are padded to four bytes as the format requires: the binary one with
    // zeros, the JSON one with spaces, which a parser skips.
    std::string Bytes() {
        while (bin_.size() % 4) bin_.push_back('\0');
        // A buffer without a uri means the binary chunk of the same file. The length is taken
        // after padding, so it equals the chunk length written below.
        doc["buffers"] = json::array({{{"byteLength", bin_.size()}}});
        std::string js = doc.dump();
        while (js.size() % 4) js += ' ';
        std::string out;
        // Copies the integer as it lies in memory, which on a little-endian machine is the byte
        // order GLB uses.
        auto u32 = [&out](uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
        u32(0x46546C67);
        u32(2);
        // The total covers the file header, both chunk headers and both padded bodies, so it can
        // only be worked out once the padding loops have run.
        u32(static_cast<uint32_t>(12 + 8 + js.size() + 8 + bin_.size()));
        u32(static_cast<uint32_t>(js.size()));
        u32(0x4E4F534A);
        out += js;
        u32(static_cast<uint32_t>(bin_.size()));
        u32(0x004E4942);
        out += bin_;
        return out;
    }

  private:
    // Appends one array to bin_, describes it with a buffer view and an accessor of its own, and
    // returns the accessor index for a primitive to refer to. The padding in front keeps each
    // array on a four-byte boundary, which float data needs.
    int Add(const void* data, size_t bytes, int component, int count, const char* type) {
        while (bin_.size() % 4) bin_.push_back('\0');
        // The offset has to be read before the bytes are appended. On the first call the key is
        // missing, and push_back turns the null it finds into an array.
        doc["bufferViews"].push_back({{"buffer", 0}, {"byteOffset", bin_.size()}, {"byteLength", bytes}});
        bin_.append(static_cast<const char*>(data), bytes);
        doc["accessors"].push_back({{"bufferView", doc["bufferViews"].size() - 1},
                                    {"componentType", component},
                                    {"count", count},
                                    {"type", type}});
        return static_cast<int>(doc["accessors"].size()) - 1;
    }
    std::string bin_;
};

// Mesh "Box": a red triangle, then a green unlit one with vertex colours; a node "Pivot" placed off centre.
std::string TwoPrimitiveGlb() {
    GlbWriter w;
    // x runs from 1 to 2 and never touches 0, so mirroring moves every vertex and a loader that
    // skipped it would be caught.
    const std::vector<float> pos = {1, 0, 0, 2, 0, 0, 1, 1, 0};
    const std::vector<float> nrm = {0, 0, 1, 0, 0, 1, 0, 0, 1};
    const std::vector<float> uv = {0, 0, 1, 0, 0, 0.25f};
    const std::vector<float> col = {1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 0.5f};
    // Braced initialisers are evaluated left to right, so the accessors are numbered in this
    // order: 0 positions, 1 normals, 2 texture coordinates, 3 indices. The damage cases further
    // down pick accessors and buffer views by these numbers, so a reordering here changes what
    // they damage.
    json first = {{"attributes",
                   {{"POSITION", w.Floats(pos, "VEC3")},
                    {"NORMAL", w.Floats(nrm, "VEC3")},
                    {"TEXCOORD_0", w.Floats(uv, "VEC2")}}},
                  {"indices", w.Indices({0, 1, 2})},
                  {"material", 0}};
    // Takes accessors 4 to 6. Its indices start again at 0 because glTF counts them within a
    // primitive; the loader has to shift them when it joins the two.
    json second = {{"attributes", {{"POSITION", w.Floats(pos, "VEC3")}, {"COLOR_0", w.Floats(col, "VEC4")}}},
                   {"indices", w.Indices({0, 1, 2})},
                   {"material", 1}};
    w.doc["meshes"] = json::array({{{"name", "Box"}, {"primitives", json::array({first, second})}}});
    w.doc["materials"] = json::array(
        {{{"name", "Red"},
          {"pbrMetallicRoughness", {{"baseColorFactor", {1, 0, 0, 1}}, {"roughnessFactor", 0.25}}}},
         {{"name", "Glow"},
          {"pbrMetallicRoughness", {{"baseColorFactor", {0, 1, 0, 1}}}},
          {"extensions", {{"KHR_materials_unlit", json::object()}}}}});
    // A quarter turn about y, right-handed.
    w.doc["nodes"] = json::array({{{"name", "Pivot"},
                                   {"mesh", 0},
                                   {"translation", {1, 2, 3}},
                                   {"rotation", {0, 0.70710678, 0, 0.70710678}}}});
    w.doc["scenes"] = json::array({{{"nodes", {0}}}});
    w.doc["scene"] = 0;
    return w.Bytes();
}

// The name passed here is why the tests expect every reason to start with "Test.glb: ".
std::unique_ptr<Model> Parse(const std::string& bytes, std::string& error) {
    return Model::FromGlb(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), "Test.glb", error);
}

TEST(ModelTest, PrimitivesBecomeSubMeshesWithTheirMaterialsInOurFrame) {
    std::string error;
    auto model = Parse(TwoPrimitiveGlb(), error);
    ASSERT_NE(model, nullptr) << error;
    auto mesh = model->FindMesh("Box");
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(model->FindMesh("Lid"), nullptr);
    ASSERT_EQ(mesh->subMeshCount(), 2);
    EXPECT_EQ(mesh->subMesh(1).indexStart, 3);
    EXPECT_EQ(mesh->subMesh(1).indexCount, 3);
    // Both primitives use the same positions, yet nothing is merged: 3 + 3 vertices.
    ASSERT_EQ(mesh->vertexCount(), 6);

    // x mirrored, and each triangle turned round so it still faces the same way.
    EXPECT_EQ(mesh->vertices()[1], Vector3(-2, 0, 0));
    EXPECT_EQ(mesh->normals()[0], Vector3(0, 0, 1));
    // 0 1 2 is turned into 0 2 1; the second primitive is turned the same way and shifted by the
    // three vertices before it, giving 3 5 4.
    EXPECT_EQ(mesh->triangles(), (std::vector<int>{0, 2, 1, 3, 5, 4}));
    // Taken in the turned order 0, 2, 1: a is (-1, 0, 0), b is (-1, 1, 0), c is (-2, 0, 0). The
    // edges (0, 1, 0) and (-1, 0, 0) have the cross product (0, 0, 1), so the dot product is 1.
    // With the old order it would be -1.
    const Vector3 a = mesh->vertices()[0], b = mesh->vertices()[2], c = mesh->vertices()[1];
    EXPECT_GT(Vector3::Dot(Vector3::Cross(b - a, c - a), Vector3(0, 0, 1)), 0)
        << "front faces keep facing +z";
    // v runs up the image here, down it in glTF.
    EXPECT_FLOAT_EQ(mesh->uv()[2].y, 0.75f);
    // The primitive without colours is white, the other keeps its own.
    EXPECT_EQ(mesh->colors32()[0], Color32(255, 255, 255, 255));
    // Vertex 5 is the second primitive's third, coloured (0, 0, 1, 0.5); 0.5 × 255 = 127.5 is
    // rounded up to 128.
    EXPECT_EQ(mesh->colors32()[5], Color32(0, 0, 255, 128));
    // After mirroring x runs from -2 to -1 and y from 0 to 1, while the triangles are flat in z.
    EXPECT_EQ(mesh->boundsSize(), Vector3(1, 1, 0));

    ASSERT_EQ(mesh->materials.size(), 2u);
    EXPECT_EQ(mesh->materials[0]->name, "Red");
    EXPECT_EQ(mesh->materials[0]->color, Color(1, 0, 0, 1));
    // glTF stores roughness and the material smoothness, so 0.25 becomes 1 - 0.25.
    EXPECT_FLOAT_EQ(mesh->materials[0]->GetFloat("_Glossiness"), 0.75f);
    EXPECT_EQ(mesh->materials[0]->shader, "Standard");
    // The KHR_materials_unlit extension alone picks this shader; its object is empty and only its
    // presence counts.
    EXPECT_EQ(mesh->materials[1]->shader, "Unlit/Color");

    const Model::Node* pivot = model->FindNode("Pivot");
    ASSERT_NE(pivot, nullptr);
    EXPECT_EQ(pivot->mesh, 0);
    // The translation (1, 2, 3) is mirrored in x just as the vertices are, otherwise nodes and
    // meshes would drift apart.
    EXPECT_EQ(pivot->localPosition, Vector3(-1, 2, 3));
    // A right-handed quarter turn about y, mirrored: the node's +z (forward) ends up along our -x.
    const Vector3 forward = pivot->localRotation * Vector3::forward;
    // In glTF's frame the turn takes +z to +x, and mirroring makes that -x. The tolerance covers
    // the rounded 0.70710678 in the file.
    EXPECT_NEAR(forward.x, -1, 1e-5f);
    EXPECT_NEAR(forward.z, 0, 1e-5f);
}

TEST(ModelTest, DamagedFilesAreRefusedWithTheirNameAndTheReason) {
    const std::string good = TwoPrimitiveGlb();
    // 0 and 11 bytes are less than the 12-byte header, 19 ends inside the first chunk's header, 40
    // ends inside the JSON text, and the last cut loses a single byte. The constants are spelled
    // size_t so that the braced list has one type.
    for (size_t cut : {size_t{0}, size_t{11}, size_t{19}, size_t{40}, good.size() / 2, good.size() - 1}) {
        std::string error;
        EXPECT_EQ(Parse(good.substr(0, cut), error), nullptr) << cut;
        // rfind from position 0 can only match at the very start, so this reads as "starts with".
        EXPECT_EQ(error.rfind("Test.glb: ", 0), 0u) << error;
        // The prefix alone is not enough; some reason must follow it.
        EXPECT_GT(error.size(), std::string("Test.glb: ").size()) << cut;
    }

    // The fixed seed gives the same bytes on every run, so a failing round number can be
    // reproduced. Both loops draw from this generator, so changing the first one changes the
    // damage in the second.
    std::mt19937 random(7);
    for (int round = 0; round < 60; ++round) {
        // Lengths run from 0 to 399, so the empty file and files shorter than a header can come up
        // too.
        std::string bytes(static_cast<size_t>(random() % 400), '\0');
        for (char& ch : bytes) ch = static_cast<char>(random());
        // Half the rounds keep a believable header, so the garbage reaches the document itself.
        if (round % 2 && bytes.size() >= 20) std::memcpy(bytes.data(), good.data(), 20);
        std::string error;
        EXPECT_EQ(Parse(bytes, error), nullptr) << round;
        EXPECT_EQ(error.rfind("Test.glb: ", 0), 0u) << error;
    }
    // Random damage inside a real file: a refusal or a model, never a crash.
    for (int round = 0; round < 200; ++round) {
        std::string bytes = good;
        // A position can come up twice and a new byte can equal the old one, and damage may land
        // in padding or in a colour. That is why a model is an allowed outcome here.
        for (int k = 0; k < 4; ++k) bytes[random() % bytes.size()] = static_cast<char>(random());
        std::string error;
        auto model = Parse(bytes, error);
        EXPECT_TRUE(model != nullptr || error.rfind("Test.glb: ", 0) == 0) << error;
    }
}

TEST(ModelTest, AccessorsThatReachPastTheirDataOrIndicesPastTheVerticesAreRefused) {
    // damage edits the parsed document in place; message is text the error must contain.
    struct Case {
        const char* what;
        std::function<void(json&)> damage;
        const char* message;
    };
    // The numbers follow the order in which TwoPrimitiveGlb adds its arrays: accessor 0 is the
    // first primitive's positions, view 1 its normals, accessor 3 its indices. Read as u32, three
    // indices need 12 bytes where the view holds 6. Material 9 is out of range because the file
    // has two.
    const Case cases[] = {
        {"count past the buffer", [](json& d) { d["accessors"][0]["count"] = 1000000; }, "run past the end"},
        {"view past the buffer", [](json& d) { d["bufferViews"][1]["byteLength"] = 4096; },
         "run past the end"},
        {"index past the vertices", [](json& d) { d["accessors"][3]["componentType"] = 5125; }, ""},
        {"no such material", [](json& d) { d["meshes"][0]["primitives"][0]["material"] = 9; }, "material 9"},
        {"points not triangles", [](json& d) { d["meshes"][0]["primitives"][1]["mode"] = 0; },
         "triangle lists"},
        {"outside file",
         [](json& d) {
             d["buffers"] = json::array({{{"byteLength", 8}, {"uri", "../../secret.bin"}}});
         },
         ""},
    };
    for (const Case& c : cases) {
        // Re-read our own file's document, damage it and put it back together around the same binary chunk.
        const std::string good = TwoPrimitiveGlb();
        // The JSON chunk's length sits at byte 12, right after the file header, and its text
        // starts at byte 20, after the length and the type.
        uint32_t jsonLength;
        std::memcpy(&jsonLength, good.data() + 12, 4);
        json doc = json::parse(good.substr(20, jsonLength));
        c.damage(doc);
        std::string js = doc.dump();
        while (js.size() % 4) js += ' ';
        // Starts at the binary chunk's own 8-byte header, so the chunk is carried over whole and
        // unchanged.
        const std::string binChunk = good.substr(20 + jsonLength);
        std::string bytes = good.substr(0, 12);
        // 20 is the file header plus the JSON chunk's header, 12 + 8; the binary chunk's header is
        // already in binChunk. The edited JSON usually has a new length, and with the old total
        // left in place a file could be refused for that and not for the damage under test.
        const uint32_t total = static_cast<uint32_t>(20 + js.size() + binChunk.size());
        const uint32_t jl = static_cast<uint32_t>(js.size());
        std::memcpy(bytes.data() + 8, &total, 4);
        bytes.append(reinterpret_cast<const char*>(&jl), 4);
        // The same four bytes that GlbWriter writes as the number 0x4E4F534A.
        bytes.append("JSON", 4);
        bytes += js + binChunk;
        std::string error;
        auto model = Parse(bytes, error);
        if (model) {
            // A u32 reading of two u16 indices makes one huge index (or too few to make a triangle).
            ADD_FAILURE() << c.what << ": accepted";
            // There is no error text to look at, and going on lets the remaining cases still
            // report.
            continue;
        }
        EXPECT_EQ(error.rfind("Test.glb: ", 0), 0u) << c.what << ": " << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
    }
}

class ModelSceneTest : public scenetest::SceneTest {};

TEST_F(ModelSceneTest, AMeshFieldNamesAModelsMeshAndWritesItBackTheSameWay) {
    WriteAsset("resources/Models/Test.glb", TwoPrimitiveGlb());
    // A mesh is named by its resource path without the extension, then #, then the mesh's name
    // inside the model.
    WriteAsset("resources/Props/Crate.json", R"({"object": {"name": "Crate", "children": [{"name": "Lid",
        "components": [{"type": "MeshFilter", "fields": {"mesh": "Models/Test#Box"}}, {"type": "MeshRenderer"}]}]}})");
    std::string error;
    GameObject* crate = engine().resources().LoadTemplate("Props/Crate", &error);
    ASSERT_NE(crate, nullptr) << error;
    auto* filter = crate->transform()->GetChild(0)->gameObject()->GetComponent<MeshFilter>();
    ASSERT_NE(filter->mesh(), nullptr);
    // Compares pointers, not contents: a second load that parsed the file again would give a
    // different Mesh object.
    EXPECT_EQ(filter->sharedMesh(), engine().resources().Load<Model>("Models/Test")->FindMesh("Box"))
        << "one model, loaded once";
    EXPECT_NE(WriteObjectJson(crate).dump().find("\"mesh\":\"Models/Test#Box\""), std::string::npos);

    GameObject* copy = Instantiate(crate);
    // The copy points at the same mesh as the template's filter, so instances do not multiply
    // vertex data.
    EXPECT_EQ(copy->transform()->GetChild(0)->gameObject()->GetComponent<MeshFilter>()->mesh(),
              filter->mesh());
}

TEST_F(ModelSceneTest, AnUnknownMeshOrABrokenModelIsAnErrorWithTheJsonPath) {
    WriteAsset("resources/Models/Test.glb", TwoPrimitiveGlb());
    // 50 bytes keep the header and the start of the JSON, whose stated length then runs past the
    // end of the file.
    WriteAsset("resources/Models/Broken.glb", TwoPrimitiveGlb().substr(0, 50));
    // In order: a good model without that mesh, a damaged model, a model that does not exist, a
    // path with no mesh part, and a path that climbs out with "..". The first message also lists
    // the meshes the model does have.
    const struct {
        const char* mesh;
        const char* message;
    } cases[] = {
        {"Models/Test#Lid", "has no mesh \"Lid\" (it has \"Box\")"},
        {"Models/Broken#Box", "Broken.glb: truncated"},
        {"Models/Missing#Box", "Models/Missing"},
        {"Models/Test", "does not name a mesh"},
        {"../Test#Box", ""},
    };
    for (const auto& c : cases) {
        // &c - cases is the index of the case, so the files are Props/Crate0 to Props/Crate4 and
        // no case can be answered by something loaded for another.
        const std::string name = std::string("Props/Crate") + std::to_string(&c - cases);
        WriteAsset(
            "resources/" + name + ".json",
            std::string(
                R"({"object": {"name": "Crate", "components": [{"type": "MeshFilter", "fields": {"mesh": ")") +
                c.mesh + R"("}}]}})");
        std::string error;
        EXPECT_EQ(engine().resources().LoadTemplate(name, &error), nullptr) << c.mesh;
        // The error has to lead a person to the mistake in three steps: the file, the place inside
        // it, and the reason.
        EXPECT_NE(error.find(name), std::string::npos) << error;
        EXPECT_NE(error.find("/components/0/fields/mesh"), std::string::npos) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

// The shipped cars, straight from the assets folder.
class ShippedCarTest : public ::testing::Test {
  protected:
    // Every test builds an engine of its own, reading the real assets and not files a test has
    // written.
    ShippedCarTest() {
        EngineConfig config;
        config.assetsFolder = NITROLAP_SOURCE_ASSETS;
        engine_ = std::make_unique<Engine>(config);
    }
    // Depth first, the root included; when a name occurs twice the first one met in child order
    // wins. Returns null when nothing matches.
    static GameObject* Find(GameObject* root, const std::string& name) {
        if (root->name == name) return root;
        for (Transform* child : root->transform()->children())
            if (GameObject* found = Find(child->gameObject(), name)) return found;
        return nullptr;
    }
    // The checks run left to right and stop at the first that fails, so a missing filter or an
    // unset mesh gives false and is never dereferenced. An empty mesh counts as not drawn.
    static bool Drawn(GameObject* go) {
        auto* filter = go->GetComponent<MeshFilter>();
        return filter && filter->mesh() && filter->mesh()->vertexCount() > 0 &&
               go->GetComponent<MeshRenderer>();
    }
    std::unique_ptr<Engine> engine_;
};

TEST_F(ShippedCarTest, EveryPartTheGarageSwitchesHasAMesh) {
    for (const char* path :
         {"PlayerVehicles/CAR_1", "PlayerVehicles/CAR_2", "PlayerVehicles/CAR_3", "PlayerVehicles/CAR_4"}) {
        std::string error;
        GameObject* car = engine_->resources().LoadTemplate(path, &error);
        ASSERT_NE(car, nullptr) << error;
        // Eight fixed names, 3 × 10 numbered parts, 7 t parts and 4 × (1 + 10) for the wheels: 89
        // names looked up in each car.
        std::vector<std::string> names = {"CarBody", "PlateRear",     "BrakeLight_L", "BrakeLight_R",
                                          "Dash",    "SteeringWheel", "SpeedNeedle",  "RpmNeedle"};
        for (int i = 1; i <= 10; ++i)
            for (const char* kind : {"s", "egzoz", "k"}) names.push_back(kind + std::to_string(i));
        for (int i = 1; i <= 7; ++i) names.push_back("t" + std::to_string(i));
        for (int w = 1; w <= 4; ++w) {
            names.push_back("orjin" + std::to_string(w));
            // The number comes first, then a dot and w: k = 3 and w = 2 give "3.2".
            for (int k = 1; k <= 10; ++k) names.push_back(std::to_string(k) + "." + std::to_string(w));
        }
        for (const std::string& name : names) {
            GameObject* part = Find(car, name);
            // A missing part ends the test, since Drawn would dereference it; a part that is there
            // but not drawn is only recorded, so one run lists them all.
            ASSERT_NE(part, nullptr) << path << " " << name;
            EXPECT_TRUE(Drawn(part)) << path << " " << name;
        }
        // Paint, glass, trim, headlights, tail lights, then whatever trim the car has of its own.
        EXPECT_GE(Find(car, "CarBody")->GetComponent<MeshFilter>()->mesh()->subMeshCount(), 5) << path;
    }
    for (const char* path : {"Opponents/Rival_1", "Opponents/Rival_4"}) {
        std::string error;
        GameObject* car = engine_->resources().LoadTemplate(path, &error);
        ASSERT_NE(car, nullptr) << error;
        GameObject* body = Find(car, "CarBody");
        ASSERT_NE(body, nullptr) << path;
        ASSERT_TRUE(Drawn(body)) << path;
        // Its own paint, the model's glass and lights.
        auto* renderer = body->GetComponent<MeshRenderer>();
        ASSERT_EQ(renderer->materials.size(), 5u) << path;
        // The renderer keeps a material list apart from the mesh's. If the first colours were
        // equal, the opponent would be wearing the model's default paint.
        EXPECT_NE(renderer->material()->color, body->GetComponent<MeshFilter>()->mesh()->materials[0]->color);
        EXPECT_EQ(Find(car, "s1"), nullptr) << "no garage parts on an opponent";
        EXPECT_EQ(Find(car, "orjin1"), nullptr) << "the garage looks its wheels up by name";
        EXPECT_TRUE(Drawn(Find(car, "StockWheel"))) << path;
    }
}

}  // namespace
}  // namespace nl
