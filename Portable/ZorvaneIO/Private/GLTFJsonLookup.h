#pragma once

#include <nlohmann/json.hpp>

namespace ZV::GLTF
{

// The member's value, or null when the member is missing, null, or `object` is no object.
inline const nlohmann::json* FindValue(const nlohmann::json& object, const char* key)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

} // namespace ZV::GLTF
