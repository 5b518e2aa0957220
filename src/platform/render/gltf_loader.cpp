// Reading glTF 2.0 binaries into Models. tinygltf parses the file; everything it hands back is checked
// here before a byte of it is read (accessor bounds, index ranges, component types), so a damaged or
// hostile file gives a message, never a crash. The file must be self-contained: a uri pointing at
// another file is refused rather than read, which keeps models inside the resources folder.
//
// glTF is right-handed with counter-clockwise front faces; our world is left-handed with clockwise ones.
// Mirroring x converts one into the other, provided every triangle is turned round as well.
#include <tiny_gltf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "platform/render/model.h"

namespace nl {

namespace {

// Turns the bytes of a .glb into a Model in three stages: a check of the container's lengths, a
// parse by tinygltf with file access stubbed out, and a conversion of images, materials, meshes
// and nodes in that order. The order matters, because later steps resolve glTF indices against
// lists that earlier ones filled. Vertex and index data is reached through AccessorReader, which
// checks bounds before it hands out a pointer. One error string is shared by reference; a failure
// fills it and returns false or null up to the entry point, which adds the source name and drops
// the half-built Model.
uint32_t ReadU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// The container itself, before the parser sees it: header, a JSON chunk, an optional binary chunk.
bool CheckContainer(const uint8_t* bytes, size_t size, std::string& error) {
    // Twelve bytes of file header plus eight of the first chunk's header. The fixed reads below,
    // the last at offset 16, rely on this check.
    if (size < 20) {
        error = "not a glTF binary: " + std::to_string(size) + " bytes is shorter than its header";
        return false;
    }
    // Read little-endian, the bytes 67 6C 54 46 ("glTF") come out as 0x46546C67.
    if (ReadU32(bytes) != 0x46546C67u) {
        error = "not a glTF binary: it does not start with \"glTF\"";
        return false;
    }
    if (uint32_t version = ReadU32(bytes + 4); version != 2) {
        error = "glTF binary version " + std::to_string(version) + " is not supported (only 2)";
        return false;
    }
    // Held in 64 bits, so that sums such as 20 + jsonLength cannot wrap when a length field is
    // close to 2^32. The announced length may be less than size; the chunks are then measured
    // against the announced one.
    const uint64_t length = ReadU32(bytes + 8);
    if (length > size) {
        error = "truncated: the header announces " + std::to_string(length) + " bytes, the file has " +
                std::to_string(size);
        return false;
    }
    const uint64_t jsonLength = ReadU32(bytes + 12);
    if (ReadU32(bytes + 16) != 0x4E4F534Au) {
        error = "the first chunk is not JSON";
        return false;
    }
    if (20 + jsonLength > length) {
        error = "truncated: the JSON chunk of " + std::to_string(jsonLength) + " bytes runs past the end";
        return false;
    }
    // Chunks are padded to four bytes: a JSON length of 5 rounds up to 8, which puts the next
    // chunk at 28. When that position is at or past the announced length there is no binary chunk,
    // and the container is accepted without one.
    uint64_t at = 20 + ((jsonLength + 3) & ~uint64_t{3});
    if (at < length) {
        if (at + 8 > length) {
            error = "truncated: the binary chunk's header is cut off";
            return false;
        }
        // Within the buffer, since at + 8 <= length and length <= size have both been established.
        const uint64_t binLength = ReadU32(bytes + at);
        if (at + 8 + binLength > length) {
            error =
                "truncated: the binary chunk of " + std::to_string(binLength) + " bytes runs past the end";
            return false;
        }
    }
    return true;
}

// Nothing outside the file is opened.
bool NoFileExists(const std::string&, void*) {
    return false;
}
// The path comes back untouched, with no expansion of home directories or environment variables.
std::string SamePath(const std::string& path, void*) {
    return path;
}
// Appends to err, which may already hold parser messages. The closing newline is trimmed, or
// turned into a space, by FromGlb.
bool NoFileRead(std::vector<unsigned char>*, std::string* err, const std::string& path, void*) {
    if (err)
        *err += "refers to the outside file \"" + path + "\"; models must be self-contained .glb files\n";
    return false;
}
bool NoFileWrite(std::string*, const std::string&, const std::vector<unsigned char>&, void*) {
    return false;
}

// Bytes in one component. 0 marks a type this reader does not take, doubles included, and Locate
// turns it into an error.
int ComponentSize(int type) {
    switch (type) {
        case TINYGLTF_COMPONENT_TYPE_BYTE:
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
            return 1;
        case TINYGLTF_COMPONENT_TYPE_SHORT:
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
            return 2;
        case TINYGLTF_COMPONENT_TYPE_INT:
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
        case TINYGLTF_COMPONENT_TYPE_FLOAT:
            return 4;
        default:
            return 0;
    }
}

// Matrix types fall through to 0 as well, which makes the element size in Locate 0 and so refuses
// the accessor.
int ComponentCount(int type) {
    switch (type) {
        case TINYGLTF_TYPE_SCALAR:
            return 1;
        case TINYGLTF_TYPE_VEC2:
            return 2;
        case TINYGLTF_TYPE_VEC3:
            return 3;
        case TINYGLTF_TYPE_VEC4:
            return 4;
        default:
            return 0;
    }
}

// One accessor's elements as floats (normalised integers scaled to 0..1) or as indices, bounds checked.
class AccessorReader {
  public:
    // Both arguments are kept by reference and must outlive the reader.
    AccessorReader(const tinygltf::Model& m, std::string& error) : m_(m), error_(error) {}

    // Writes count * wantComponents floats without gaps, whatever the stride in the file. Three
    // components are also accepted where four are wanted, so RGB colours pass as RGBA. After a
    // false return, out may be partly filled.
    bool Floats(int index, const std::string& what, int wantComponents, std::vector<float>& out) {
        const uint8_t* data = nullptr;
        size_t stride = 0, count = 0;
        const tinygltf::Accessor* a = Locate(index, what, data, stride, count);
        if (!a) return false;
        const int n = ComponentCount(a->type);
        if (n != wantComponents && !(wantComponents == 4 && n == 3)) {
            error_ = what + ": expected " + std::to_string(wantComponents) +
                     " components, the accessor has " + std::to_string(n);
            return false;
        }
        const bool normalizedInt = a->componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE ||
                                   a->componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT;
        // Integers pass only when the accessor is flagged as normalised, because the divisions
        // below assume that the full range stands for 0..1.
        if (a->componentType != TINYGLTF_COMPONENT_TYPE_FLOAT && !(normalizedInt && a->normalized)) {
            error_ = what + ": component type " + std::to_string(a->componentType) +
                     " is not supported (floats, or normalised unsigned bytes or shorts)";
            return false;
        }
        // Prefilled with 1 so that a missing fourth component reads as 1: (0.2, 0.4, 0.6) becomes
        // (0.2, 0.4, 0.6, 1).
        out.assign(count * static_cast<size_t>(wantComponents), 1.0f);
        for (size_t i = 0; i < count; ++i) {
            const uint8_t* e = data + i * stride;
            for (int c = 0; c < n; ++c) {
                float v;
                if (a->componentType == TINYGLTF_COMPONENT_TYPE_FLOAT) {
                    // Copied rather than cast, because offset and stride come from the file and
                    // need not be aligned for a float.
                    std::memcpy(&v, e + 4 * c, 4);
                } else if (a->componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE) {
                    // 255 becomes 1 and 51 becomes 0.2.
                    v = static_cast<float>(e[c]) / 255.0f;
                } else {
                    uint16_t s;
                    std::memcpy(&s, e + 2 * c, 2);
                    v = static_cast<float>(s) / 65535.0f;
                }
                // Refused here so that bounds, and the rounding in ToByte, never have to deal with
                // NaN or infinity from vertex data.
                if (!std::isfinite(v)) {
                    error_ = what + ": element " + std::to_string(i) + " is not a finite number";
                    return false;
                }
                out[i * static_cast<size_t>(wantComponents) + static_cast<size_t>(c)] = v;
            }
        }
        return true;
    }

    // Widens each index to 32 bits. The values are not compared with a vertex count here;
    // ConvertMesh does that, as it knows how many vertices the primitive has.
    bool Indices(int index, const std::string& what, std::vector<uint32_t>& out) {
        const uint8_t* data = nullptr;
        size_t stride = 0, count = 0;
        const tinygltf::Accessor* a = Locate(index, what, data, stride, count);
        if (!a) return false;
        if (a->type != TINYGLTF_TYPE_SCALAR) {
            error_ = what + ": indices must be scalars";
            return false;
        }
        out.resize(count);
        for (size_t i = 0; i < count; ++i) {
            const uint8_t* e = data + i * stride;
            switch (a->componentType) {
                case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
                    out[i] = e[0];
                    break;
                case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
                    uint16_t s;
                    std::memcpy(&s, e, 2);
                    out[i] = s;
                    break;
                }
                case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
                    std::memcpy(&out[i], e, 4);
                    break;
                default:
                    error_ = what + ": index component type " + std::to_string(a->componentType) +
                             " is not supported";
                    return false;
            }
        }
        return true;
    }

  private:
    // Follows accessor, buffer view and buffer, testing each index before it is used. On success
    // data points at the first element and all count elements lie inside the view. The pointer is
    // borrowed from the parsed model's buffer, so nothing is copied or freed here.
    const tinygltf::Accessor* Locate(int index, const std::string& what, const uint8_t*& data, size_t& stride,
                                     size_t& count) {
        if (index < 0 || static_cast<size_t>(index) >= m_.accessors.size()) {
            error_ = what + ": accessor " + std::to_string(index) + " does not exist";
            return nullptr;
        }
        const tinygltf::Accessor& a = m_.accessors[static_cast<size_t>(index)];
        // A sparse accessor keeps replacement values apart from its base data, so reading the base
        // alone would give wrong elements.
        if (a.sparse.isSparse) {
            error_ = what + ": sparse accessors are not supported";
            return nullptr;
        }
        const int size = ComponentSize(a.componentType) * ComponentCount(a.type);
        if (size == 0) {
            error_ = what + ": unknown component or element type";
            return nullptr;
        }
        if (a.bufferView < 0 || static_cast<size_t>(a.bufferView) >= m_.bufferViews.size()) {
            error_ = what + ": buffer view " + std::to_string(a.bufferView) + " does not exist";
            return nullptr;
        }
        const tinygltf::BufferView& v = m_.bufferViews[static_cast<size_t>(a.bufferView)];
        if (v.buffer < 0 || static_cast<size_t>(v.buffer) >= m_.buffers.size()) {
            error_ = what + ": buffer " + std::to_string(v.buffer) + " does not exist";
            return nullptr;
        }
        const std::vector<unsigned char>& buffer = m_.buffers[static_cast<size_t>(v.buffer)].data;
        // A byteStride of 0 means packed elements, so the element's own size is the step: 12 for
        // three floats.
        stride = v.byteStride != 0 ? v.byteStride : static_cast<size_t>(size);
        count = a.count;
        const uint64_t viewEnd = static_cast<uint64_t>(v.byteOffset) + v.byteLength;
        const uint64_t start = static_cast<uint64_t>(v.byteOffset) + a.byteOffset;
        // The last element needs its own size, not a whole stride: from start 0 with stride 16,
        // size 12 and count 3, the end is 16 * 2 + 12 = 44, not 48. An empty accessor is handled
        // apart because count - 1 would wrap.
        const uint64_t end = count == 0 ? start : start + static_cast<uint64_t>(stride) * (count - 1) + size;
        // The view must fit its buffer and the elements must fit the view. The limit of 2^26
        // elements also applies before callers size their vectors from count.
        if (stride < static_cast<size_t>(size) || viewEnd > buffer.size() || end > viewEnd ||
            count > (1u << 26)) {
            error_ = what + ": " + std::to_string(count) + " elements run past the end of their buffer";
            return nullptr;
        }
        data = buffer.data() + start;
        return &a;
    }

    const tinygltf::Model& m_;
    std::string& error_;
};

// Expands an image of one to four channels, 8 or 16 bits each, to 8-bit RGBA. The caller owns the
// result; null means that error has been filled.
std::unique_ptr<Texture2D> ConvertImage(const tinygltf::Image& image, size_t index, std::string& error) {
    const std::string what = "image " + std::to_string(index);
    const int w = image.width, h = image.height, c = image.component;
    const int bytesPer = image.bits == 16 ? 2 : 1;
    // The size test must come before the pixel loop, which indexes image.image without further
    // checks. At the limits it works out to 16384 * 16384 * 8 = 2^31 bytes, and the operands are
    // widened first because that no longer fits an int.
    if (w < 1 || h < 1 || w > 16384 || h > 16384 || c < 1 || c > 4 || (image.bits != 8 && image.bits != 16) ||
        image.image.size() <
            static_cast<size_t>(w) * static_cast<size_t>(h) * static_cast<size_t>(c * bytesPer)) {
        error = what + " (\"" + image.name + "\") could not be decoded";
        return nullptr;
    }
    auto texture = Texture2D::Create(image.name.empty() ? what : image.name, w, h);
    if (!texture) {
        error = what + " has an unusable size";
        return nullptr;
    }
    const size_t pixels = static_cast<size_t>(w) * static_cast<size_t>(h);
    for (size_t p = 0; p < pixels; ++p) {
        // Alpha starts at 255, so an image with three channels comes out opaque.
        uint8_t px[4] = {0, 0, 0, 255};
        for (int k = 0; k < c; ++k) {
            // 16-bit channels keep their high byte (little-endian storage).
            px[k] = image.image[(p * static_cast<size_t>(c) + static_cast<size_t>(k)) *
                                    static_cast<size_t>(bytesPer) +
                                static_cast<size_t>(bytesPer - 1)];
        }
        if (c == 1 || c == 2) {  // grey (and alpha)
            // With two channels the second is alpha and sits in px[1], so it must be moved before
            // grey is spread over it: (100, 50) becomes (100, 100, 100, 50).
            px[3] = c == 2 ? px[1] : 255;
            px[1] = px[2] = px[0];
        }
        std::memcpy(&texture->rgba[p * 4], px, 4);
    }
    return texture;
}

// A column-major 4×4 matrix split into translation, rotation and scale (shear is dropped).
void Decompose(const std::vector<double>& m, double t[3], double q[4], double s[3]) {
    // Column-major storage puts the translation in the fourth column, elements 12 to 14.
    for (int i = 0; i < 3; ++i) t[i] = m[static_cast<size_t>(12 + i)];
    double r[3][3];
    for (int col = 0; col < 3; ++col) {
        const double len =
            std::sqrt(m[static_cast<size_t>(col * 4)] * m[static_cast<size_t>(col * 4)] +
                      m[static_cast<size_t>(col * 4 + 1)] * m[static_cast<size_t>(col * 4 + 1)] +
                      m[static_cast<size_t>(col * 4 + 2)] * m[static_cast<size_t>(col * 4 + 2)]);
        // The length of a column is the scale on that axis: (0, 2, 0) gives scale 2 and the
        // rotation column (0, 1, 0). A column of length 0 is stored as zeros to avoid dividing by
        // it.
        s[col] = len;
        for (int row = 0; row < 3; ++row)
            r[row][col] = len > 0 ? m[static_cast<size_t>(col * 4 + row)] / len : 0;
    }
    // The quaternion comes from the trace when that is positive and otherwise from the largest
    // diagonal element, which keeps the square root and the divisor well away from 0 for a
    // rotation. Identity has trace 3, so k = 0.25 and w = 1. A half turn about x has diagonal 1,
    // -1, -1 and trace -1; the second branch then gives k = 4, x = 1 and w = 0.
    const double trace = r[0][0] + r[1][1] + r[2][2];
    if (trace > 0) {
        const double k = 0.5 / std::sqrt(trace + 1.0);
        q[3] = 0.25 / k;
        q[0] = (r[2][1] - r[1][2]) * k;
        q[1] = (r[0][2] - r[2][0]) * k;
        q[2] = (r[1][0] - r[0][1]) * k;
    } else if (r[0][0] > r[1][1] && r[0][0] > r[2][2]) {
        const double k = 2.0 * std::sqrt(1.0 + r[0][0] - r[1][1] - r[2][2]);
        q[3] = (r[2][1] - r[1][2]) / k;
        q[0] = 0.25 * k;
        q[1] = (r[0][1] + r[1][0]) / k;
        q[2] = (r[0][2] + r[2][0]) / k;
    } else if (r[1][1] > r[2][2]) {
        const double k = 2.0 * std::sqrt(1.0 + r[1][1] - r[0][0] - r[2][2]);
        q[3] = (r[0][2] - r[2][0]) / k;
        q[0] = (r[0][1] + r[1][0]) / k;
        q[1] = 0.25 * k;
        q[2] = (r[1][2] + r[2][1]) / k;
    } else {
        const double k = 2.0 * std::sqrt(1.0 + r[2][2] - r[0][0] - r[1][1]);
        q[3] = (r[1][0] - r[0][1]) / k;
        q[0] = (r[0][2] + r[2][0]) / k;
        q[1] = (r[1][2] + r[2][1]) / k;
        q[2] = 0.25 * k;
    }
}

// NaN and infinity become 0, so a bad number in a material or node does not fail the load, unlike
// one in vertex data, which AccessorReader refuses.
float Finite(double v) {
    return std::isfinite(v) ? static_cast<float>(v) : 0.0f;
}

// Fills one Model from one parsed document. Run appends to the model's lists, so it is for a
// single call on an empty Model; when it returns false the model is left partly filled. The
// document, the model and the error string are held by reference.
class Converter {
  public:
    Converter(const tinygltf::Model& g, Model& out, std::string& error)
        : g_(g), out_(out), error_(error), read_(g, error) {}

    bool Run() {
        for (size_t i = 0; i < g_.images.size(); ++i) {
            auto t = ConvertImage(g_.images[i], i, error_);
            if (!t) return false;
            // One texture for each image, in order, so a glTF image index is also an index into
            // out_.textures.
            out_.textures.push_back(std::move(t));
        }
        for (size_t i = 0; i < g_.materials.size(); ++i)
            if (!ConvertMaterial(g_.materials[i], i)) return false;
        for (size_t i = 0; i < g_.meshes.size(); ++i)
            if (!ConvertMesh(g_.meshes[i], i)) return false;
        return ConvertNodes();
    }

  private:
    bool ConvertMaterial(const tinygltf::Material& src, size_t index) {
        auto m = std::make_shared<Material>();
        m->name = src.name.empty() ? "material " + std::to_string(index) : src.name;
        const auto& pbr = src.pbrMetallicRoughness;
        // A factor without exactly four numbers leaves the Material's own colour in place.
        if (pbr.baseColorFactor.size() == 4)
            m->color = Color(Finite(pbr.baseColorFactor[0]), Finite(pbr.baseColorFactor[1]),
                             Finite(pbr.baseColorFactor[2]), Finite(pbr.baseColorFactor[3]));
        m->SetFloat("_Metallic", Finite(pbr.metallicFactor));
        // Smoothness is the complement of roughness: 0.25 is stored as 0.75.
        m->SetFloat("_Glossiness", 1.0f - Finite(pbr.roughnessFactor));
        // Unlit is tested first and so wins over the alpha mode. An opaque lit material keeps the
        // shader that Material starts with.
        if (src.extensions.count("KHR_materials_unlit"))
            m->shader = "Unlit/Color";
        else if (src.alphaMode == "BLEND")
            m->shader = "Transparent/Diffuse";
        else if (src.alphaMode == "MASK")
            m->shader = "Cutout/Diffuse";
        // A material names a texture, and the texture names an image, so two lookups are needed:
        // texture 2 with source 0 leads to out_.textures[0]. A negative index means no texture.
        if (int t = pbr.baseColorTexture.index; t >= 0) {
            if (static_cast<size_t>(t) >= g_.textures.size()) {
                error_ = "material \"" + m->name + "\": texture " + std::to_string(t) + " does not exist";
                return false;
            }
            const int source = g_.textures[static_cast<size_t>(t)].source;
            if (source < 0 || static_cast<size_t>(source) >= out_.textures.size()) {
                error_ = "material \"" + m->name + "\": texture " + std::to_string(t) + " has no image";
                return false;
            }
            // The model's list keeps ownership and the material gets a plain pointer. The texture
            // is a heap object, so it stays put when the list grows.
            m->mainTexture.Set(out_.textures[static_cast<size_t>(source)].get());
        }
        out_.materials.push_back(std::move(m));
        return true;
    }

    // Made on first need and then shared by the primitives that name no material. This happens
    // only while meshes are converted, so it lands behind the file's own materials and leaves
    // their indices unchanged.
    std::shared_ptr<Material> DefaultMaterial() {
        if (!default_) {
            default_ = std::make_shared<Material>();
            default_->name = "Default";
            out_.materials.push_back(default_);
        }
        return default_;
    }

    // Joins the primitives of one glTF mesh into a single set of vertex arrays, with one submesh
    // and one material for each primitive in the same order. The mesh enters the model only after
    // all its primitives have passed.
    bool ConvertMesh(const tinygltf::Mesh& src, size_t index) {
        auto mesh = std::make_shared<Mesh>();
        mesh->name = src.name.empty() ? "mesh " + std::to_string(index) : src.name;
        std::vector<Vector3> positions, normals;
        std::vector<Vector2> uvs;
        std::vector<Color32> colours;
        std::vector<int> triangles;
        std::vector<SubMesh> subMeshes;
        bool anyNormals = false, anyUvs = false, anyColours = false;
        for (size_t p = 0; p < src.primitives.size(); ++p) {
            const tinygltf::Primitive& prim = src.primitives[p];
            const std::string what = "mesh \"" + mesh->name + "\" primitive " + std::to_string(p);
            // A mode of -1 counts as not given and is treated as a triangle list.
            if (prim.mode != TINYGLTF_MODE_TRIANGLES && prim.mode != -1) {
                error_ =
                    what + ": only triangle lists are supported (mode " + std::to_string(prim.mode) + ")";
                return false;
            }
            auto attribute = [&](const char* name) {
                auto it = prim.attributes.find(name);
                return it == prim.attributes.end() ? -1 : it->second;
            };
            const int posIndex = attribute("POSITION");
            if (posIndex < 0) {
                error_ = what + " has no POSITION";
                return false;
            }
            std::vector<float> pos, nrm, uv, col;
            if (!read_.Floats(posIndex, what + " POSITION", 3, pos)) return false;
            const size_t count = pos.size() / 3;
            // Indices in the file count from the primitive's own first vertex; base shifts them
            // into the joined arrays. With 24 vertices already present, index 3 becomes 27.
            const size_t base = positions.size();
            // The limit covers the joined mesh, not just this primitive, and keeps base plus an
            // index well inside an int.
            if (base + count > (1u << 24)) {
                error_ = what + ": too many vertices";
                return false;
            }
            // The vertex loop reads every attribute up to POSITION's count, so a shorter one would
            // be read past its end.
            auto sameCount = [&](const std::vector<float>& v, size_t per, const char* name) {
                if (v.size() / per == count) return true;
                error_ = what + " " + name + " has " + std::to_string(v.size() / per) +
                         " elements, POSITION " + std::to_string(count);
                return false;
            };
            if (int i = attribute("NORMAL"); i >= 0) {
                if (!read_.Floats(i, what + " NORMAL", 3, nrm) || !sameCount(nrm, 3, "NORMAL")) return false;
                anyNormals = true;
            }
            if (int i = attribute("TEXCOORD_0"); i >= 0) {
                if (!read_.Floats(i, what + " TEXCOORD_0", 2, uv) || !sameCount(uv, 2, "TEXCOORD_0"))
                    return false;
                anyUvs = true;
            }
            if (int i = attribute("COLOR_0"); i >= 0) {
                if (!read_.Floats(i, what + " COLOR_0", 4, col) || !sameCount(col, 4, "COLOR_0"))
                    return false;
                anyColours = true;
            }
            // Each pass adds one entry to all four arrays, with a zero normal, zero uv or white
            // where the primitive lacks the attribute. Otherwise a later primitive that has it
            // would be out of step with positions. Negating x is the mirror for positions and
            // normals alike.
            for (size_t v = 0; v < count; ++v) {
                positions.emplace_back(-pos[v * 3], pos[v * 3 + 1], pos[v * 3 + 2]);
                normals.push_back(nrm.empty() ? Vector3()
                                              : Vector3(-nrm[v * 3], nrm[v * 3 + 1], nrm[v * 3 + 2]));
                // glTF's v runs down the image, ours up.
                uvs.push_back(uv.empty() ? Vector2() : Vector2(uv[v * 2], 1.0f - uv[v * 2 + 1]));
                colours.push_back(col.empty() ? Color32(255, 255, 255, 255)
                                              : Color32(ToByte(col[v * 4]), ToByte(col[v * 4 + 1]),
                                                        ToByte(col[v * 4 + 2]), ToByte(col[v * 4 + 3])));
            }
            std::vector<uint32_t> indices;
            if (prim.indices >= 0) {
                if (!read_.Indices(prim.indices, what + " indices", indices)) return false;
            } else {
                // Without an index list the vertices are taken in order, three to a triangle.
                indices.resize(count);
                for (size_t v = 0; v < count; ++v) indices[v] = static_cast<uint32_t>(v);
            }
            if (indices.size() % 3 != 0) {
                error_ =
                    what + ": " + std::to_string(indices.size()) + " indices do not make whole triangles";
                return false;
            }
            // Counted in indices, not triangles: after a first primitive of 12 triangles the next
            // starts at 36.
            const int start = static_cast<int>(triangles.size());
            for (size_t t = 0; t < indices.size(); t += 3) {
                for (size_t k : {size_t{0}, size_t{2}, size_t{1}}) {  // turned round with the mirror
                    // Tested before base is added; otherwise index 30 in a primitive of 24
                    // vertices could silently pick a vertex of the next one. Corners 5, 6, 7 are
                    // stored as 5, 7, 6.
                    if (indices[t + k] >= count) {
                        error_ = what + ": index " + std::to_string(indices[t + k]) + " past its " +
                                 std::to_string(count) + " vertices";
                        return false;
                    }
                    triangles.push_back(static_cast<int>(base + indices[t + k]));
                }
            }
            subMeshes.push_back(SubMesh{start, static_cast<int>(triangles.size()) - start});
            std::shared_ptr<Material> material;
            if (prim.material >= 0) {
                if (static_cast<size_t>(prim.material) >= out_.materials.size()) {
                    error_ = what + ": material " + std::to_string(prim.material) + " does not exist";
                    return false;
                }
                material = out_.materials[static_cast<size_t>(prim.material)];
            } else {
                material = DefaultMaterial();
            }
            mesh->materials.push_back(std::move(material));
        }
        // Every setter below has been given consistent arrays; a refusal would be our own fault.
        mesh->SetVertices(positions);
        // An attribute is set only if at least one primitive supplied it; otherwise the array
        // holds nothing but placeholders and is dropped.
        if (anyNormals) mesh->SetNormals(normals);
        if (anyUvs) mesh->SetUVs(uvs);
        if (anyColours) mesh->SetColors(colours);
        mesh->SetTriangles(triangles);
        // These ranges refer to the triangle list set just before.
        mesh->SetSubMeshes(subMeshes);
        mesh->RecalculateBounds();
        out_.meshes.push_back(std::move(mesh));
        return true;
    }

    bool ConvertNodes() {
        // All nodes are created up front, because a parent writes its index into its children,
        // which may come later in the list.
        out_.nodes.resize(g_.nodes.size());
        for (size_t i = 0; i < g_.nodes.size(); ++i) {
            const tinygltf::Node& src = g_.nodes[i];
            Model::Node& node = out_.nodes[i];
            node.name = src.name.empty() ? "node " + std::to_string(i) : src.name;
            if (src.mesh >= 0) {
                if (static_cast<size_t>(src.mesh) >= out_.meshes.size()) {
                    error_ =
                        "node \"" + node.name + "\": mesh " + std::to_string(src.mesh) + " does not exist";
                    return false;
                }
                node.mesh = src.mesh;
            }
            double t[3] = {0, 0, 0}, q[4] = {0, 0, 0, 1}, s[3] = {1, 1, 1};
            // A full matrix takes the place of separate translation, rotation and scale; parts
            // that are absent keep the identity values above.
            if (src.matrix.size() == 16) {
                Decompose(src.matrix, t, q, s);
            } else {
                if (src.translation.size() == 3) std::copy(src.translation.begin(), src.translation.end(), t);
                if (src.rotation.size() == 4) std::copy(src.rotation.begin(), src.rotation.end(), q);
                if (src.scale.size() == 3) std::copy(src.scale.begin(), src.scale.end(), s);
            }
            node.localPosition = Vector3(-Finite(t[0]), Finite(t[1]), Finite(t[2]));
            // Mirroring x keeps the x part of a rotation and reverses y and z. A quarter turn
            // about y, (0, 0.707, 0, 0.707), becomes (0, -0.707, 0, 0.707), the same turn the
            // other way. Scale is along the node's own axes and needs no change.
            node.localRotation = Quaternion(Finite(q[0]), -Finite(q[1]), -Finite(q[2]), Finite(q[3]));
            node.localScale = Vector3(Finite(s[0]), Finite(s[1]), Finite(s[2]));
            for (int child : src.children) {
                // A child must exist, differ from this node and have no parent yet, so each node
                // ends up with one parent at most. Listing a child twice is refused too.
                if (child < 0 || static_cast<size_t>(child) >= g_.nodes.size() ||
                    static_cast<size_t>(child) == i || out_.nodes[static_cast<size_t>(child)].parent != -1) {
                    error_ = "node \"" + node.name + "\": child " + std::to_string(child) +
                             " is not a node of its own";
                    return false;
                }
                out_.nodes[static_cast<size_t>(child)].parent = static_cast<int>(i);
            }
        }
        // A child list that loops back on itself is not a hierarchy.
        for (size_t i = 0; i < out_.nodes.size(); ++i) {
            // In a proper hierarchy of n nodes no chain of parents is longer than n - 1, so more
            // than n steps proves a loop. With two nodes that are each other's parent, the third
            // step exceeds 2 and the load fails instead of walking for ever.
            size_t steps = 0;
            for (int p = out_.nodes[i].parent; p != -1; p = out_.nodes[static_cast<size_t>(p)].parent) {
                if (++steps > out_.nodes.size()) {
                    error_ = "node \"" + out_.nodes[i].name + "\" is its own ancestor";
                    return false;
                }
            }
        }
        return true;
    }

    // Clamps before scaling, so values outside 0..1 cannot wrap in the byte. 0.5 gives 127.5,
    // which rounds to 128.
    static uint8_t ToByte(float v) {
        return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    }

    const tinygltf::Model& g_;
    Model& out_;
    std::string& error_;
    // Shares error_ with the converter, so its messages reach the caller without being copied.
    AccessorReader read_;
    // Empty until DefaultMaterial is first called.
    std::shared_ptr<Material> default_;
};

}  // namespace

// Returns a Model owned by the caller, or null with error set to a message that starts with
// source. The error string is cleared first, so text from an earlier call does not linger.
std::unique_ptr<Model> Model::FromGlb(const uint8_t* bytes, size_t size, const std::string& source,
                                      std::string& error) {
    error.clear();
    // A null pointer becomes an empty input, which the container check refuses before reading
    // anything.
    if (!bytes) size = 0;
    if (!CheckContainer(bytes, size, error)) {
        error = source + ": " + error;
        return nullptr;
    }
    tinygltf::Model parsed;
    std::string err, warn;
    bool ok = false;
    // Exceptions derived from std::exception that the parser throws are turned into the same
    // failure path as its false return.
    try {
        tinygltf::TinyGLTF parser;
        parser.SetFsCallbacks(
            tinygltf::FsCallbacks{&NoFileExists, &SamePath, &NoFileRead, &NoFileWrite, nullptr});
        ok = parser.LoadBinaryFromMemory(&parsed, &err, &warn, bytes, static_cast<unsigned int>(size), "");
    } catch (const std::exception& e) {
        err = e.what();
        ok = false;
    }
    if (!ok) {
        while (!err.empty() && (err.back() == '\n' || err.back() == ' ')) err.pop_back();
        // Parser messages may span several lines; they are joined into one.
        std::replace(err.begin(), err.end(), '\n', ' ');
        error = source + ": " + (err.empty() ? "the glTF document could not be read" : err);
        return nullptr;
    }
    auto model = std::make_unique<Model>();
    // Conversion copies what it needs, so parsed can be released when this function returns.
    Converter convert(parsed, *model, error);
    if (!convert.Run()) {
        error = source + ": " + error;
        return nullptr;
    }
    return model;
}

}  // namespace nl
