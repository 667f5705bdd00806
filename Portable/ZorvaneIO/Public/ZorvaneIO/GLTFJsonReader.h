#pragma once

#include "ZorvaneIO/GLTFDocument.h"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

// Lenient mapping from parsed glTF JSON into the document model. Nothing here fails or throws:
// every value's kind is tested before it is converted, and a missing key, a null value or a value
// of a kind the field does not accept leaves the field as it was.
//
// Each Read* function looks up `key` (byte-exact) in `object`; when `object` is not an object, the
// key is missing or its value is null, the function does nothing. Otherwise the value is converted
// as the function's comment says.
namespace ZV::GLTF
{

using Json = nlohmann::json;

// Integers keep their low 32 bits; a floating value is truncated toward zero. Other kinds (booleans
// included), and floating values that are not finite or lie outside the 64-bit integer range, give
// false and leave `value` untouched.
bool TryGetInt(const Json& json, int& value);
// Copies a string value; any other kind gives false and leaves `value` untouched.
bool TryGetString(const Json& json, std::string& value);

void ReadInt(const Json& object, const char* key, int& target);                          // number
void ReadOptionalInt(const Json& object, const char* key, std::optional<int>& target);   // number
void ReadString(const Json& object, const char* key, std::string& target);               // string
void ReadOptionalString(const Json& object, const char* key, std::optional<std::string>& target);
void ReadBool(const Json& object, const char* key, bool& target);                        // boolean
void ReadOptionalDouble(const Json& object, const char* key, std::optional<double>& target);
// An array of exactly N numbers; any other array leaves the target untouched (never half-filled).
void ReadOptionalDoubleArray(const Json& object, const char* key, std::optional<std::array<double, 3>>& target);
void ReadOptionalDoubleArray(const Json& object, const char* key, std::optional<std::array<double, 4>>& target);
void ReadOptionalDoubleArray(const Json& object, const char* key, std::optional<std::array<double, 16>>& target);
// An array: the target becomes the list of its numbers, in order; other elements are skipped.
void ReadOptionalFloatList(const Json& object, const char* key, std::optional<std::vector<float>>& target);
void ReadOptionalDoubleList(const Json& object, const char* key, std::optional<std::vector<double>>& target);
// An array: the list is emptied, then filled with the array's numbers (strings), in order.
void ReadIntList(const Json& object, const char* key, std::vector<int>& target);
void ReadStringList(const Json& object, const char* key, std::vector<std::string>& target);
// An object: every member whose value is a number is inserted; names already present keep their index.
void ReadAttributeMap(const Json& object, const char* key, std::unordered_map<std::string, int>& target);

// An object: a new record with start values is filled from its keys and replaces the target.
void ReadTextureInfo(const Json& object, const char* key, std::optional<TextureInfo>& target);
void ReadNormalTextureInfo(const Json& object, const char* key, std::optional<NormalTextureInfo>& target);
void ReadOcclusionTextureInfo(const Json& object, const char* key, std::optional<OcclusionTextureInfo>& target);
void ReadPbrMetallicRoughness(const Json& object, const char* key, std::optional<PbrMetallicRoughness>& target);
void ReadAccessorSparse(const Json& object, const char* key, std::optional<AccessorSparse>& target);
// An object: its keys are read into the existing asset, so a missing "version" keeps the old one.
void ReadAsset(const Json& object, const char* key, Asset& target);

// Reads every key of one record from `object` (which should be a JSON object).
void ReadRecord(const Json& object, TextureInfo& record);
void ReadRecord(const Json& object, NormalTextureInfo& record);
void ReadRecord(const Json& object, OcclusionTextureInfo& record);
void ReadRecord(const Json& object, PbrMetallicRoughness& record);
void ReadRecord(const Json& object, AccessorSparse& record);
void ReadRecord(const Json& object, Buffer& record);
void ReadRecord(const Json& object, BufferView& record);
void ReadRecord(const Json& object, Accessor& record);
void ReadRecord(const Json& object, Primitive& record);
void ReadRecord(const Json& object, Mesh& record);
void ReadRecord(const Json& object, Image& record);
void ReadRecord(const Json& object, Texture& record);
void ReadRecord(const Json& object, Sampler& record);
void ReadRecord(const Json& object, Material& record);
void ReadRecord(const Json& object, Node& record);
void ReadRecord(const Json& object, Scene& record);

// An array: the list is emptied, then every element that is an object becomes a record (start
// values, then its own keys), appended in array order; elements of other kinds are skipped.
void ReadArray(const Json& object, const char* key, std::vector<Buffer>& target);
void ReadArray(const Json& object, const char* key, std::vector<BufferView>& target);
void ReadArray(const Json& object, const char* key, std::vector<Accessor>& target);
void ReadArray(const Json& object, const char* key, std::vector<Primitive>& target);
void ReadArray(const Json& object, const char* key, std::vector<Mesh>& target);
void ReadArray(const Json& object, const char* key, std::vector<Image>& target);
void ReadArray(const Json& object, const char* key, std::vector<Texture>& target);
void ReadArray(const Json& object, const char* key, std::vector<Sampler>& target);
void ReadArray(const Json& object, const char* key, std::vector<Material>& target);
void ReadArray(const Json& object, const char* key, std::vector<Node>& target);
void ReadArray(const Json& object, const char* key, std::vector<Scene>& target);

// Root mapping: fills the document's fields from the root object's keys. `baseFolder` is not read.
void ReadDocument(const Json& root, Document& document);

} // namespace ZV::GLTF
