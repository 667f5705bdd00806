#pragma once

#include "ZorvaneIO/GLTFDocument.h"

#include <nlohmann/json.hpp>

#include <array>
#include <optional>
#include <string>
#include <vector>

// Mapping from the document model to glTF JSON. Set values and non-empty lists are written under
// their own names; absent optionals and empty lists are left out, as are `byteStride` and `texCoord`
// when 0 and `doubleSided` when false. Keys come out sorted because the JSON object type sorts them.
// Nothing is validated and nothing fails.
namespace ZV::GLTF
{

// Each to_json makes `json` an object holding the record's keys.
void to_json(nlohmann::json& json, const Document& document);
void to_json(nlohmann::json& json, const Asset& asset);
void to_json(nlohmann::json& json, const Buffer& buffer);
void to_json(nlohmann::json& json, const BufferView& view);
void to_json(nlohmann::json& json, const Accessor& accessor);
void to_json(nlohmann::json& json, const Mesh& mesh);
void to_json(nlohmann::json& json, const Primitive& primitive);
void to_json(nlohmann::json& json, const Image& image);
void to_json(nlohmann::json& json, const Texture& texture);
void to_json(nlohmann::json& json, const Sampler& sampler);
void to_json(nlohmann::json& json, const Material& material);
void to_json(nlohmann::json& json, const PbrMetallicRoughness& block);
void to_json(nlohmann::json& json, const TextureInfo& info);
void to_json(nlohmann::json& json, const NormalTextureInfo& info);
void to_json(nlohmann::json& json, const OcclusionTextureInfo& info);
void to_json(nlohmann::json& json, const Node& node);
void to_json(nlohmann::json& json, const Scene& scene);

// Each adds `key` to the object `json` only when the field is present (lists: when not empty).
void WriteOptionalInt(nlohmann::json& json, const char* key, const std::optional<int>& value);
// The sparse block is written as an object holding only "count".
void WriteOptionalSparse(nlohmann::json& json, const char* key, const std::optional<AccessorSparse>& value);
void WriteOptionalDoubleArray(nlohmann::json& json, const char* key, const std::optional<std::array<double, 3>>& value);
void WriteOptionalDoubleArray(nlohmann::json& json, const char* key, const std::optional<std::array<double, 4>>& value);
void WriteOptionalDoubleArray(nlohmann::json& json, const char* key, const std::optional<std::array<double, 16>>& value);
// Present lists are written also when empty; floats are widened to 64 bits.
void WriteOptionalFloatList(nlohmann::json& json, const char* key, const std::optional<std::vector<float>>& value);
void WriteOptionalDoubleList(nlohmann::json& json, const char* key, const std::optional<std::vector<double>>& value);
void WriteStringListIfNotEmpty(nlohmann::json& json, const char* key, const std::vector<std::string>& list);

// An array of the records' objects, when the list is not empty.
template <typename Record>
void WriteArrayIfNotEmpty(nlohmann::json& json, const char* key, const std::vector<Record>& list)
{
    if (list.empty())
        return;
    nlohmann::json array = nlohmann::json::array();
    array.get_ref<nlohmann::json::array_t&>().reserve(list.size());
    for (const Record& record : list)
        array.push_back(nlohmann::json(record));
    json[key] = std::move(array);
}

} // namespace ZV::GLTF
