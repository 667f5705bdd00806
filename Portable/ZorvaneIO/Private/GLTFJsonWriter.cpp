/*
 * Turns the document and its records into JSON, the counterpart of the key readers. Converting a
 * Document to a Json value calls its to_json, which converts the asset and the record arrays
 * through the overloads for their types, down to primitives and texture infos. Optional fields
 * that are unset and the lists and flags that hold their default are left out, so reading the text
 * back leaves them at their defaults. Members are sorted by key in the library's default object
 * type, so the order of the writes does not affect the output.
 */
#include "ZorvaneIO/GLTFJsonWriter.h"

namespace ZV::GLTF
{
namespace
{
using Json = nlohmann::json;

// An unset value adds no key at all, not a null. A string that is set but empty is still written.
void WriteOptionalString(Json& json, const char* key, const std::optional<std::string>& value)
{
    if (value)
        json[key] = *value;
}

void WriteOptionalDouble(Json& json, const char* key, const std::optional<double>& value)
{
    if (value)
        json[key] = *value;
}

// Json(*value) picks the to_json overload for Record. The parentheses matter, as braces may wrap
// the record in an array.
template <typename Record>
void WriteOptionalRecord(Json& json, const char* key, const std::optional<Record>& value)
{
    if (value)
        json[key] = Json(*value);
}

// An explicit array is needed so that the value starts as a JSON array; the numbers keep full
// double precision.
template <std::size_t N>
void WriteFixedArray(Json& json, const char* key, const std::optional<std::array<double, N>>& value)
{
    if (!value)
        return;
    Json array = Json::array();
    for (double number : *value)
        array.push_back(number);
    json[key] = std::move(array);
}

// glTF does not allow empty arrays for children or nodes, so an empty list is expressed by leaving
// the key out.
void WriteIntListIfNotEmpty(Json& json, const char* key, const std::vector<int>& list)
{
    if (!list.empty())
        json[key] = list;
}

// 0 is the glTF default for texCoord, so leaving it out does not change the meaning.
void WriteTextureCoordinateSet(Json& json, int texCoord)
{
    if (texCoord != 0)
        json["texCoord"] = texCoord;
}
} // namespace

void WriteOptionalInt(Json& json, const char* key, const std::optional<int>& value)
{
    if (value)
        json[key] = *value;
}

void WriteOptionalSparse(Json& json, const char* key, const std::optional<AccessorSparse>& value)
{
    // The inner braces form a key and value pair, so a count of 5 becomes the object {"count": 5}
    // and not an array.
    if (value)
        json[key] = Json{{"count", value->count}};
}

// The overloads mirror those of ReadOptionalDoubleArray: the length comes from the field's type,
// so what is written has the length the reader demands.
void WriteOptionalDoubleArray(Json& json, const char* key, const std::optional<std::array<double, 3>>& value)
{
    WriteFixedArray(json, key, value);
}

void WriteOptionalDoubleArray(Json& json, const char* key, const std::optional<std::array<double, 4>>& value)
{
    WriteFixedArray(json, key, value);
}

void WriteOptionalDoubleArray(Json& json, const char* key, const std::optional<std::array<double, 16>>& value)
{
    WriteFixedArray(json, key, value);
}

// Tests whether the list is set, not whether it has elements: a list that is set but empty is
// written as [] and so stays distinct from an unset one.
void WriteOptionalFloatList(Json& json, const char* key, const std::optional<std::vector<float>>& value)
{
    if (!value)
        return;
    Json array = Json::array();
    // Widening to double is exact. 0.1f is written as 0.10000000149011612, which the reader
    // narrows back to the same float.
    for (float number : *value)
        array.push_back(static_cast<double>(number));
    json[key] = std::move(array);
}

void WriteOptionalDoubleList(Json& json, const char* key, const std::optional<std::vector<double>>& value)
{
    if (!value)
        return;
    Json array = Json::array();
    for (double number : *value)
        array.push_back(number);
    json[key] = std::move(array);
}

// As with the integer lists, an empty list leaves no key, because glTF does not allow the
// extension arrays to be empty.
void WriteStringListIfNotEmpty(Json& json, const char* key, const std::vector<std::string>& list)
{
    if (!list.empty())
        json[key] = list;
}

// glTF requires a version in each asset, so it is written even when the string is empty.
void to_json(Json& json, const Asset& asset)
{
    json = Json::object();
    WriteOptionalString(json, "copyright", asset.copyright);
    WriteOptionalString(json, "generator", asset.generator);
    json["version"] = asset.version;
}

// Starting from an object matters in these overloads: without it, a record with nothing to write
// would stay null, and the reader adds no record for null elements. An empty record must come out
// as {} to keep the indices of those after it.
void to_json(Json& json, const Buffer& buffer)
{
    json = Json::object();
    WriteOptionalString(json, "name", buffer.name);
    WriteOptionalString(json, "uri", buffer.uri);
    // Written even when 0, as happens when WriteGLBFile is given no binary data.
    json["byteLength"] = buffer.byteLength;
}

void to_json(Json& json, const BufferView& view)
{
    json = Json::object();
    WriteOptionalString(json, "name", view.name);
    json["buffer"] = view.buffer;
    json["byteLength"] = view.byteLength;
    json["byteOffset"] = view.byteOffset;
    // 0 stands for "no stride given". It is left out because glTF has no stride of 0; an absent
    // stride means tightly packed data.
    if (view.byteStride != 0)
        json["byteStride"] = view.byteStride;
    WriteOptionalInt(json, "target", view.target);
}

// The plain number fields and the type are written whatever they hold, so defaults appear in the
// output; only the bounds and the sparse block depend on being set.
void to_json(Json& json, const Accessor& accessor)
{
    json = Json::object();
    json["bufferView"] = accessor.bufferView;
    json["byteOffset"] = accessor.byteOffset;
    json["componentType"] = accessor.componentType;
    json["count"] = accessor.count;
    json["type"] = accessor.type;
    WriteOptionalFloatList(json, "min", accessor.min);
    WriteOptionalFloatList(json, "max", accessor.max);
    WriteOptionalSparse(json, "sparse", accessor.sparse);
}

void to_json(Json& json, const Primitive& primitive)
{
    json = Json::object();
    WriteOptionalInt(json, "indices", primitive.indices);
    WriteOptionalInt(json, "material", primitive.material);
    // Written even when it equals the glTF default, so the output does not depend on a reader
    // knowing that default.
    json["mode"] = primitive.mode;
    if (!primitive.attributes.empty())
    {
        Json attributes = Json::object();
        // The source is an unordered map, but the JSON object sorts its keys, so the same
        // attributes give the same text on each run.
        for (const auto& [name, accessor] : primitive.attributes)
            attributes[name] = accessor;
        json["attributes"] = std::move(attributes);
    }
}

void to_json(Json& json, const Mesh& mesh)
{
    json = Json::object();
    WriteOptionalString(json, "name", mesh.name);
    WriteArrayIfNotEmpty(json, "primitives", mesh.primitives);
}

// Whether the image comes from a buffer view or a URI is not checked here; whichever fields are
// set are written.
void to_json(Json& json, const Image& image)
{
    json = Json::object();
    WriteOptionalString(json, "name", image.name);
    WriteOptionalInt(json, "bufferView", image.bufferView);
    WriteOptionalString(json, "uri", image.uri);
    WriteOptionalString(json, "mimeType", image.mimeType);
}

void to_json(Json& json, const Texture& texture)
{
    json = Json::object();
    WriteOptionalString(json, "name", texture.name);
    WriteOptionalInt(json, "source", texture.source);
    WriteOptionalInt(json, "sampler", texture.sampler);
}

void to_json(Json& json, const Sampler& sampler)
{
    json = Json::object();
    WriteOptionalString(json, "name", sampler.name);
    WriteOptionalInt(json, "magFilter", sampler.magFilter);
    WriteOptionalInt(json, "minFilter", sampler.minFilter);
    WriteOptionalInt(json, "wrapS", sampler.wrapS);
    WriteOptionalInt(json, "wrapT", sampler.wrapT);
}

// index is required in glTF and is written even when 0, which is a valid texture index.
void to_json(Json& json, const TextureInfo& info)
{
    json = Json::object();
    json["index"] = info.index;
    WriteTextureCoordinateSet(json, info.texCoord);
}

// Repeats the two members of TextureInfo, since each info type has its own conversion, and adds a
// scale only when one was set. An unset scale is not replaced by the glTF default.
void to_json(Json& json, const NormalTextureInfo& info)
{
    json = Json::object();
    json["index"] = info.index;
    WriteTextureCoordinateSet(json, info.texCoord);
    WriteOptionalDouble(json, "scale", info.scale);
}

void to_json(Json& json, const OcclusionTextureInfo& info)
{
    json = Json::object();
    json["index"] = info.index;
    WriteTextureCoordinateSet(json, info.texCoord);
    WriteOptionalDouble(json, "strength", info.strength);
}

// An instance with nothing set becomes {}, which ReadNestedRecord reads back as a block that is
// present, so the difference from a missing block survives.
void to_json(Json& json, const PbrMetallicRoughness& block)
{
    json = Json::object();
    WriteOptionalDoubleList(json, "baseColorFactor", block.baseColorFactor);
    WriteOptionalRecord(json, "baseColorTexture", block.baseColorTexture);
    WriteOptionalDouble(json, "metallicFactor", block.metallicFactor);
    WriteOptionalDouble(json, "roughnessFactor", block.roughnessFactor);
    WriteOptionalRecord(json, "metallicRoughnessTexture", block.metallicRoughnessTexture);
}

// The nested blocks use the to_json overloads above, each chosen by its field's type.
void to_json(Json& json, const Material& material)
{
    json = Json::object();
    WriteOptionalString(json, "name", material.name);
    WriteOptionalRecord(json, "pbrMetallicRoughness", material.pbrMetallicRoughness);
    WriteOptionalRecord(json, "normalTexture", material.normalTexture);
    WriteOptionalRecord(json, "occlusionTexture", material.occlusionTexture);
    WriteOptionalRecord(json, "emissiveTexture", material.emissiveTexture);
    WriteOptionalDoubleList(json, "emissiveFactor", material.emissiveFactor);
    WriteOptionalString(json, "alphaMode", material.alphaMode);
    WriteOptionalDouble(json, "alphaCutoff", material.alphaCutoff);
    // false is the glTF default, so only true needs a key.
    if (material.doubleSided)
        json["doubleSided"] = true;
}

// The matrix and the separate translation, rotation and scale are written independently, each if
// set. A caller that fills in a node decides which form appears in the file.
void to_json(Json& json, const Node& node)
{
    json = Json::object();
    WriteOptionalString(json, "name", node.name);
    WriteOptionalInt(json, "mesh", node.mesh);
    WriteOptionalDoubleArray(json, "matrix", node.matrix);
    WriteOptionalDoubleArray(json, "translation", node.translation);
    WriteOptionalDoubleArray(json, "rotation", node.rotation);
    WriteOptionalDoubleArray(json, "scale", node.scale);
    WriteIntListIfNotEmpty(json, "children", node.children);
}

// A scene without nodes leaves out the key, which the reader takes as an unchanged, and in a new
// record default, list.
void to_json(Json& json, const Scene& scene)
{
    json = Json::object();
    WriteOptionalString(json, "name", scene.name);
    WriteIntListIfNotEmpty(json, "nodes", scene.nodes);
}

// The asset is written unconditionally because glTF requires it. baseFolder is left out: it tells
// where the document was loaded from and is not part of the format.
void to_json(Json& json, const Document& document)
{
    json = Json::object();
    json["asset"] = Json(document.asset);
    // Scene 0 is written like any other index, because the test is whether the optional is set and
    // not whether it is zero.
    WriteOptionalInt(json, "scene", document.scene);
    WriteStringListIfNotEmpty(json, "extensionsUsed", document.extensionsUsed);
    WriteStringListIfNotEmpty(json, "extensionsRequired", document.extensionsRequired);
    // Array positions are what indices elsewhere in the document refer to, so records are written
    // in their stored order.
    WriteArrayIfNotEmpty(json, "buffers", document.buffers);
    WriteArrayIfNotEmpty(json, "bufferViews", document.bufferViews);
    WriteArrayIfNotEmpty(json, "accessors", document.accessors);
    WriteArrayIfNotEmpty(json, "meshes", document.meshes);
    WriteArrayIfNotEmpty(json, "images", document.images);
    WriteArrayIfNotEmpty(json, "textures", document.textures);
    WriteArrayIfNotEmpty(json, "samplers", document.samplers);
    WriteArrayIfNotEmpty(json, "materials", document.materials);
    WriteArrayIfNotEmpty(json, "nodes", document.nodes);
    WriteArrayIfNotEmpty(json, "scenes", document.scenes);
}

} // namespace ZV::GLTF
