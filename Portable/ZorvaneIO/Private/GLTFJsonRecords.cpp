/*
 * Maps the JSON keys of each glTF record to the fields of its C++ type. ReadDocument starts at the
 * root and calls ReadArray for each top-level array; that adds one default record per JSON object
 * and hands it to the matching ReadRecord, which fills it key by key. Meshes repeat the same path
 * one level down for their primitives. Nothing here reports an error: keys that are missing or of
 * the wrong kind leave the record's defaults in place, and keys not named here are ignored.
 */
#include "ZorvaneIO/GLTFJsonReader.h"

#include "GLTFJsonLookup.h"

#include <nlohmann/json.hpp>

// The keys of every record of the document, each read under its own name.
namespace ZV::GLTF
{
namespace
{
// Shared body of the ReadArray overloads. The element type of target decides which ReadRecord
// runs, so a new record type needs its own ReadRecord and, to be read as an array, its own
// ReadArray.
template <typename Record>
void ReadRecordArray(const Json& object, const char* key, std::vector<Record>& target)
{
    const Json* value = FindValue(object, key);
    if (!value || !value->is_array())
        return;
    // Reached only for a real array, so a missing or mistyped member keeps the existing contents,
    // while an empty array empties target.
    target.clear();
    target.reserve(value->size());
    for (const Json& element : *value)
    {
        // Elements that are not objects add no record, so target can end up shorter than the JSON
        // array.
        if (!element.is_object())
            continue;
        // The record is built in place and filled through the reference. That holds because
        // reserve made room for every element and ReadRecord does not touch target.
        Record& record = target.emplace_back();
        ReadRecord(element, record);
    }
}

} // namespace

// Fields read with ReadInt keep the record's own default when the key is missing; those read with
// an optional reader stay unset. The choice between the two in these overloads decides whether
// later code can tell "not given" from a value.
void ReadRecord(const Json& object, TextureInfo& record)
{
    ReadInt(object, "index", record.index);
    ReadInt(object, "texCoord", record.texCoord);
}

void ReadRecord(const Json& object, NormalTextureInfo& record)
{
    ReadInt(object, "index", record.index);
    ReadInt(object, "texCoord", record.texCoord);
    ReadOptionalDouble(object, "scale", record.scale);
}

void ReadRecord(const Json& object, OcclusionTextureInfo& record)
{
    ReadInt(object, "index", record.index);
    ReadInt(object, "texCoord", record.texCoord);
    ReadOptionalDouble(object, "strength", record.strength);
}

// The two textures are nested objects: each goes through ReadTextureInfo and ends in the
// TextureInfo overload above. The colour factor is a list of free length, so its element count is
// not checked here.
void ReadRecord(const Json& object, PbrMetallicRoughness& record)
{
    ReadOptionalDoubleList(object, "baseColorFactor", record.baseColorFactor);
    ReadTextureInfo(object, "baseColorTexture", record.baseColorTexture);
    ReadOptionalDouble(object, "metallicFactor", record.metallicFactor);
    ReadOptionalDouble(object, "roughnessFactor", record.roughnessFactor);
    ReadTextureInfo(object, "metallicRoughnessTexture", record.metallicRoughnessTexture);
}

void ReadRecord(const Json& object, AccessorSparse& record)
{
    ReadInt(object, "count", record.count);
}
// uri stays unset when the key is missing, which is how the first buffer of a GLB file refers to
// the BIN chunk.
void ReadRecord(const Json& object, Buffer& record)
{
    ReadOptionalString(object, "name", record.name);
    ReadOptionalString(object, "uri", record.uri);
    ReadInt(object, "byteLength", record.byteLength);
}

// target is optional because glTF lets a view leave its use open; the offset and stride are plain
// numbers that fall back to the record's defaults.
void ReadRecord(const Json& object, BufferView& record)
{
    ReadOptionalString(object, "name", record.name);
    ReadInt(object, "buffer", record.buffer);
    ReadInt(object, "byteLength", record.byteLength);
    ReadInt(object, "byteOffset", record.byteOffset);
    ReadInt(object, "byteStride", record.byteStride);
    ReadOptionalInt(object, "target", record.target);
}

// The type is kept as text and looked up later by the Accessor methods, so an unknown name is not
// refused here. The bounds are stored as floats, unlike the doubles used for node transforms.
void ReadRecord(const Json& object, Accessor& record)
{
    ReadInt(object, "bufferView", record.bufferView);
    ReadInt(object, "byteOffset", record.byteOffset);
    ReadInt(object, "componentType", record.componentType);
    ReadInt(object, "count", record.count);
    ReadString(object, "type", record.type);
    ReadOptionalFloatList(object, "min", record.min);
    ReadOptionalFloatList(object, "max", record.max);
    ReadAccessorSparse(object, "sparse", record.sparse);
}

// Attributes map a name such as POSITION to an accessor index. An unset indices field means that
// the primitive is drawn without an index list.
void ReadRecord(const Json& object, Primitive& record)
{
    ReadOptionalInt(object, "indices", record.indices);
    ReadOptionalInt(object, "material", record.material);
    ReadInt(object, "mode", record.mode);
    ReadAttributeMap(object, "attributes", record.attributes);
}

// The only record that holds an array of other records, so this call enters ReadRecordArray again,
// now for Primitive.
void ReadRecord(const Json& object, Mesh& record)
{
    ReadOptionalString(object, "name", record.name);
    ReadArray(object, "primitives", record.primitives);
}

void ReadRecord(const Json& object, Image& record)
{
    ReadOptionalString(object, "name", record.name);
    ReadOptionalInt(object, "bufferView", record.bufferView);
    ReadOptionalString(object, "uri", record.uri);
    ReadOptionalString(object, "mimeType", record.mimeType);
}

void ReadRecord(const Json& object, Texture& record)
{
    ReadOptionalString(object, "name", record.name);
    ReadOptionalInt(object, "source", record.source);
    ReadOptionalInt(object, "sampler", record.sampler);
}

// All four settings are optional, so a missing filter or wrap mode stays unset instead of being
// replaced by a number here.
void ReadRecord(const Json& object, Sampler& record)
{
    ReadOptionalString(object, "name", record.name);
    ReadOptionalInt(object, "magFilter", record.magFilter);
    ReadOptionalInt(object, "minFilter", record.minFilter);
    ReadOptionalInt(object, "wrapS", record.wrapS);
    ReadOptionalInt(object, "wrapT", record.wrapT);
}

// Nested blocks are set only when their key holds an object, so an unset pbrMetallicRoughness
// differs from one that is present but empty.
void ReadRecord(const Json& object, Material& record)
{
    ReadOptionalString(object, "name", record.name);
    ReadPbrMetallicRoughness(object, "pbrMetallicRoughness", record.pbrMetallicRoughness);
    ReadNormalTextureInfo(object, "normalTexture", record.normalTexture);
    ReadOcclusionTextureInfo(object, "occlusionTexture", record.occlusionTexture);
    ReadTextureInfo(object, "emissiveTexture", record.emissiveTexture);
    ReadOptionalDoubleList(object, "emissiveFactor", record.emissiveFactor);
    ReadOptionalString(object, "alphaMode", record.alphaMode);
    ReadOptionalDouble(object, "alphaCutoff", record.alphaCutoff);
    ReadBool(object, "doubleSided", record.doubleSided);
}

// The field types choose the lengths: matrix needs 16 numbers, rotation 4, translation and scale
// 3. An array of another length is ignored, and the field stays unset. Neither form of transform
// is derived from the other.
void ReadRecord(const Json& object, Node& record)
{
    ReadOptionalString(object, "name", record.name);
    ReadOptionalInt(object, "mesh", record.mesh);
    ReadOptionalDoubleArray(object, "matrix", record.matrix);
    ReadOptionalDoubleArray(object, "translation", record.translation);
    ReadOptionalDoubleArray(object, "rotation", record.rotation);
    ReadOptionalDoubleArray(object, "scale", record.scale);
    ReadIntList(object, "children", record.children);
}

void ReadRecord(const Json& object, Scene& record)
{
    ReadOptionalString(object, "name", record.name);
    ReadIntList(object, "nodes", record.nodes);
}

// These overloads are the entry points for other files, since the template above is local to this
// one. ReadRecord for Mesh already calls the Primitive overload further up, so that one must be
// declared in the header.
void ReadArray(const Json& o, const char* k, std::vector<Buffer>& t) { ReadRecordArray(o, k, t); }
void ReadArray(const Json& o, const char* k, std::vector<BufferView>& t) { ReadRecordArray(o, k, t); }
void ReadArray(const Json& o, const char* k, std::vector<Accessor>& t) { ReadRecordArray(o, k, t); }
void ReadArray(const Json& o, const char* k, std::vector<Primitive>& t) { ReadRecordArray(o, k, t); }
void ReadArray(const Json& o, const char* k, std::vector<Mesh>& t) { ReadRecordArray(o, k, t); }
void ReadArray(const Json& o, const char* k, std::vector<Image>& t) { ReadRecordArray(o, k, t); }
void ReadArray(const Json& o, const char* k, std::vector<Texture>& t) { ReadRecordArray(o, k, t); }
void ReadArray(const Json& o, const char* k, std::vector<Sampler>& t) { ReadRecordArray(o, k, t); }
void ReadArray(const Json& o, const char* k, std::vector<Material>& t) { ReadRecordArray(o, k, t); }
void ReadArray(const Json& o, const char* k, std::vector<Node>& t) { ReadRecordArray(o, k, t); }
void ReadArray(const Json& o, const char* k, std::vector<Scene>& t) { ReadRecordArray(o, k, t); }

// The order of the calls does not matter, because each fills its own field and none looks at
// another. References between records stay plain index numbers and are not resolved here.
// baseFolder is not a JSON key; the file readers set it afterwards.
void ReadDocument(const Json& root, Document& document)
{
    ReadAsset(root, "asset", document.asset);
    ReadStringList(root, "extensionsUsed", document.extensionsUsed);
    ReadStringList(root, "extensionsRequired", document.extensionsRequired);
    ReadArray(root, "buffers", document.buffers);
    ReadArray(root, "bufferViews", document.bufferViews);
    ReadArray(root, "accessors", document.accessors);
    ReadArray(root, "meshes", document.meshes);
    ReadArray(root, "images", document.images);
    ReadArray(root, "textures", document.textures);
    ReadArray(root, "samplers", document.samplers);
    ReadArray(root, "materials", document.materials);
    ReadArray(root, "nodes", document.nodes);
    ReadArray(root, "scenes", document.scenes);
    // Stays unset when the file names no default scene, so that case is not confused with scene 0.
    ReadOptionalInt(root, "scene", document.scene);
}

} // namespace ZV::GLTF
