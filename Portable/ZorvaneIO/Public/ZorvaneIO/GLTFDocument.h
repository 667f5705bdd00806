#pragma once

#include <array>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

// In-memory form of the JSON part of a glTF 2.0 asset. The records hold exactly what the JSON text
// says: no glTF default is filled in (an absent transform, factor or alpha mode stays absent) and
// indices between records are plain integers that nothing here checks. Buffer bytes live beside the
// document, one byte array per entry of `buffers` (see GLTFFile.h).
namespace ZV::GLTF
{

struct Asset
{
    std::optional<std::string> copyright;
    std::optional<std::string> generator;
    std::string version = "2.0";

    bool operator==(const Asset&) const = default;
};

struct Buffer
{
    std::optional<std::string> name;
    std::optional<std::string> uri;
    int byteLength = 0;

    bool operator==(const Buffer&) const = default;
};

struct BufferView
{
    std::optional<std::string> name;
    int buffer = 0;
    int byteLength = 0;
    int byteOffset = 0;
    int byteStride = 0; // 0: no stride given
    std::optional<int> target;

    bool operator==(const BufferView&) const = default;
};

// Only the element count of a sparse accessor is kept; its indices and values are not modelled.
struct AccessorSparse
{
    int count = 0;

    bool operator==(const AccessorSparse&) const = default;
};

struct Accessor
{
    int bufferView = 0;
    int byteOffset = 0;
    int componentType = 5126;
    int count = 0;
    std::string type = "VEC3";
    std::optional<std::vector<float>> min; // single precision, unlike every other real of the model
    std::optional<std::vector<float>> max;
    std::optional<AccessorSparse> sparse;

    // Components of `type` times the byte size of `componentType`; 0 when either is unknown.
    int GetElementByteSize() const;
    // Row 0..6 of `type` in the table SCALAR, VEC2, VEC3, VEC4, MAT2, MAT3, MAT4; 0 for an unknown string.
    int GetTypeIndex() const;

    bool operator==(const Accessor&) const = default;
};

struct Primitive
{
    std::optional<int> indices;
    std::optional<int> material;
    int mode = 4; // triangles
    std::unordered_map<std::string, int> attributes; // attribute name to accessor index

    bool operator==(const Primitive&) const = default;
};

struct Mesh
{
    std::optional<std::string> name;
    std::vector<Primitive> primitives;

    bool operator==(const Mesh&) const = default;
};

struct Image
{
    std::optional<std::string> name;
    std::optional<int> bufferView;
    std::optional<std::string> uri;
    std::optional<std::string> mimeType;

    bool operator==(const Image&) const = default;
};

struct Texture
{
    std::optional<std::string> name;
    std::optional<int> source;
    std::optional<int> sampler;

    bool operator==(const Texture&) const = default;
};

struct Sampler
{
    std::optional<std::string> name;
    std::optional<int> magFilter;
    std::optional<int> minFilter;
    std::optional<int> wrapS;
    std::optional<int> wrapT;

    bool operator==(const Sampler&) const = default;
};

struct TextureInfo
{
    int index = -1; // -1: no texture named
    int texCoord = 0;

    bool operator==(const TextureInfo&) const = default;
};

struct NormalTextureInfo
{
    int index = -1;
    int texCoord = 0;
    std::optional<double> scale;

    bool operator==(const NormalTextureInfo&) const = default;
};

struct OcclusionTextureInfo
{
    int index = -1;
    int texCoord = 0;
    std::optional<double> strength;

    bool operator==(const OcclusionTextureInfo&) const = default;
};

struct PbrMetallicRoughness
{
    std::optional<std::vector<double>> baseColorFactor; // any length, as written
    std::optional<TextureInfo> baseColorTexture;
    std::optional<double> metallicFactor;
    std::optional<double> roughnessFactor;
    std::optional<TextureInfo> metallicRoughnessTexture;

    bool operator==(const PbrMetallicRoughness&) const = default;
};

struct Material
{
    std::optional<std::string> name;
    std::optional<PbrMetallicRoughness> pbrMetallicRoughness;
    std::optional<NormalTextureInfo> normalTexture;
    std::optional<OcclusionTextureInfo> occlusionTexture;
    std::optional<TextureInfo> emissiveTexture;
    std::optional<std::vector<double>> emissiveFactor; // any length, as written
    std::optional<std::string> alphaMode;
    std::optional<double> alphaCutoff;
    bool doubleSided = false;

    bool operator==(const Material&) const = default;
};

struct Node
{
    std::optional<std::string> name;
    std::optional<int> mesh;
    std::optional<std::array<double, 16>> matrix;
    std::optional<std::array<double, 3>> translation;
    std::optional<std::array<double, 4>> rotation;
    std::optional<std::array<double, 3>> scale;
    std::vector<int> children; // as written: may name missing nodes or form cycles

    bool operator==(const Node&) const = default;
};

struct Scene
{
    std::optional<std::string> name;
    std::vector<int> nodes;

    bool operator==(const Scene&) const = default;
};

struct Document
{
    std::vector<std::string> extensionsUsed;
    std::vector<std::string> extensionsRequired;
    Asset asset;
    std::vector<Buffer> buffers;
    std::vector<BufferView> bufferViews;
    std::vector<Accessor> accessors;
    std::vector<Mesh> meshes;
    std::vector<Image> images;
    std::vector<Texture> textures;
    std::vector<Sampler> samplers;
    std::vector<Material> materials;
    std::vector<Node> nodes;
    std::vector<Scene> scenes;
    std::optional<int> scene;
    // Folder of the file the document was read from; relative buffer uris resolve against it.
    // Never written to JSON.
    std::string baseFolder;

    bool operator==(const Document&) const = default;
};

// The `type` string of type index 0..6; an empty string for any other index.
const char* GetAccessorTypeName(int typeIndex);

// On an exact, case-sensitive match of one of the seven type strings stores its index in `typeIndex`
// and returns true; otherwise returns false and leaves `typeIndex` untouched.
bool FindAccessorTypeIndex(const std::string& typeName, int& typeIndex);

} // namespace ZV::GLTF
