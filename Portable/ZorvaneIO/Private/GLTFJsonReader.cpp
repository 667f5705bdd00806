/*
 * Reads single values, lists and nested records from JSON objects into typed fields. Each keyed
 * reader finds its member with FindValue and writes the target only if the value has the right
 * kind, so a missing, null or mistyped member leaves the field as it was and raises no error.
 * TryGetInt, TryGetDouble and TryGetString report a wrong kind by returning false, which lets
 * their callers keep a default or pass over a list element. Nested records go through the
 * ReadRecord overloads, which call back into these readers.
 */
#include "ZorvaneIO/GLTFJsonReader.h"

#include "GLTFJsonLookup.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>

namespace ZV::GLTF
{
namespace
{
// Booleans are never numbers.
bool TryGetDouble(const Json& json, double& value)
{
    // Unsigned is tested first because the library counts unsigned numbers as integers too; taken
    // as signed, values from 2^63 up would turn negative.
    if (const auto* asUnsigned = json.get_ptr<const Json::number_unsigned_t*>())
        value = static_cast<double>(*asUnsigned);
    else if (const auto* asSigned = json.get_ptr<const Json::number_integer_t*>())
        value = static_cast<double>(*asSigned);
    else if (const auto* asFloat = json.get_ptr<const Json::number_float_t*>())
        value = *asFloat;
    else
        return false;
    return true;
}

// All or nothing: the values are collected in a local array, and target is set only when the
// length is exactly N and each element is a number. A rotation with three elements, or with a
// string among its four, leaves target as it was.
template <std::size_t N>
void ReadFixedArray(const Json& object, const char* key, std::optional<std::array<double, N>>& target)
{
    const Json* value = FindValue(object, key);
    if (!value || !value->is_array() || value->size() != N)
        return;
    std::array<double, N> values{};
    for (std::size_t i = 0; i < N; ++i)
    {
        if (!TryGetDouble((*value)[i], values[i]))
            return;
    }
    target = values;
}

// The record starts with its defaults, and ReadRecord overwrites those whose keys are present. An
// empty object therefore still sets target, to a record of defaults, while a missing key leaves it
// unset. The type of Record picks the ReadRecord overload.
template <typename Record>
void ReadNestedRecord(const Json& object, const char* key, std::optional<Record>& target)
{
    const Json* value = FindValue(object, key);
    if (!value || !value->is_object())
        return;
    Record record;
    ReadRecord(*value, record);
    target = std::move(record);
}

} // namespace

// Leaves value untouched when it returns false, so callers can pass a field that already holds its
// default. Strings and booleans are not converted.
bool TryGetInt(const Json& json, int& value)
{
    // Integers keep their low 32 bits (two's complement), so 2^32 + 1 reads as 1.
    if (const auto* asUnsigned = json.get_ptr<const Json::number_unsigned_t*>())
    {
        value = static_cast<std::int32_t>(static_cast<std::uint32_t>(*asUnsigned));
        return true;
    }
    if (const auto* asSigned = json.get_ptr<const Json::number_integer_t*>())
    {
        // Going through uint32_t keeps small negative numbers intact: -1 becomes 0xFFFFFFFF and
        // then -1 again.
        value = static_cast<std::int32_t>(static_cast<std::uint32_t>(*asSigned));
        return true;
    }
    if (const auto* asFloat = json.get_ptr<const Json::number_float_t*>())
    {
        // Converting a value outside the 64-bit range (or a NaN) has no defined result; such a
        // number is treated like a value of the wrong kind.
        const double truncated = std::trunc(*asFloat);
        // Written as a negated range test so that a NaN, for which both comparisons are false, is
        // refused too. The upper bound is 2^63, which itself no longer fits in 64 signed bits.
        if (!(truncated > -9223372036854775808.0 && truncated < 9223372036854775808.0))
            return false;
        // Fractions were cut towards zero, so 3.9 gives 3 and -1.5 gives -1. The result then keeps
        // its low 32 bits like an integer: 4294967297.0 gives 1.
        value = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::int64_t>(truncated)));
        return true;
    }
    return false;
}

bool TryGetString(const Json& json, std::string& value)
{
    const auto* text = json.get_ptr<const Json::string_t*>();
    if (!text)
        return false;
    value = *text;
    return true;
}

// The result of TryGetInt can be ignored, because a value of the wrong kind leaves target at its
// default.
void ReadInt(const Json& object, const char* key, int& target)
{
    if (const Json* value = FindValue(object, key))
        TryGetInt(*value, target);
}

// Goes through a local number so that target becomes engaged only after a successful conversion;
// "no value" stays distinct from 0.
void ReadOptionalInt(const Json& object, const char* key, std::optional<int>& target)
{
    int number = 0;
    if (const Json* value = FindValue(object, key); value && TryGetInt(*value, number))
        target = number;
}

void ReadString(const Json& object, const char* key, std::string& target)
{
    if (const Json* value = FindValue(object, key))
        TryGetString(*value, target);
}

void ReadOptionalString(const Json& object, const char* key, std::optional<std::string>& target)
{
    const Json* value = FindValue(object, key);
    if (!value)
        return;
    if (const auto* text = value->get_ptr<const Json::string_t*>())
        target = *text;
}

void ReadBool(const Json& object, const char* key, bool& target)
{
    const Json* value = FindValue(object, key);
    if (!value)
        return;
    if (const auto* flag = value->get_ptr<const Json::boolean_t*>())
        target = *flag;
}

void ReadOptionalDouble(const Json& object, const char* key, std::optional<double>& target)
{
    double number = 0.0;
    if (const Json* value = FindValue(object, key); value && TryGetDouble(*value, number))
        target = number;
}

// The three overloads differ only in array length. The type of target fixes N for ReadFixedArray,
// and with it the number of elements the JSON array must have.
void ReadOptionalDoubleArray(const Json& object, const char* key, std::optional<std::array<double, 3>>& target)
{
    ReadFixedArray(object, key, target);
}

void ReadOptionalDoubleArray(const Json& object, const char* key, std::optional<std::array<double, 4>>& target)
{
    ReadFixedArray(object, key, target);
}

void ReadOptionalDoubleArray(const Json& object, const char* key, std::optional<std::array<double, 16>>& target)
{
    ReadFixedArray(object, key, target);
}

// An empty JSON array sets target to an empty list, which differs from leaving it unset. Elements
// that are not numbers are passed over.
void ReadOptionalFloatList(const Json& object, const char* key, std::optional<std::vector<float>>& target)
{
    const Json* value = FindValue(object, key);
    if (!value || !value->is_array())
        return;
    std::vector<float> list;
    list.reserve(value->size());
    for (const Json& element : *value)
    {
        // Integers convert straight to the nearest float, not through a double.
        if (const auto* asUnsigned = element.get_ptr<const Json::number_unsigned_t*>())
            list.push_back(static_cast<float>(*asUnsigned));
        else if (const auto* asSigned = element.get_ptr<const Json::number_integer_t*>())
            list.push_back(static_cast<float>(*asSigned));
        else if (const auto* asFloat = element.get_ptr<const Json::number_float_t*>())
            list.push_back(static_cast<float>(*asFloat));
    }
    target = std::move(list);
}

void ReadOptionalDoubleList(const Json& object, const char* key, std::optional<std::vector<double>>& target)
{
    const Json* value = FindValue(object, key);
    if (!value || !value->is_array())
        return;
    std::vector<double> list;
    list.reserve(value->size());
    double number = 0.0;
    // number is shared by all elements, but it is used only after TryGetDouble has just written
    // it.
    for (const Json& element : *value)
    {
        if (TryGetDouble(element, number))
            list.push_back(number);
    }
    target = std::move(list);
}

void ReadIntList(const Json& object, const char* key, std::vector<int>& target)
{
    const Json* value = FindValue(object, key);
    if (!value || !value->is_array())
        return;
    // Clearing waits until the value is known to be an array, so a member of another kind does not
    // wipe the existing list.
    target.clear();
    target.reserve(value->size());
    int number = 0;
    for (const Json& element : *value)
    {
        if (TryGetInt(element, number))
            target.push_back(number);
    }
}

void ReadStringList(const Json& object, const char* key, std::vector<std::string>& target)
{
    const Json* value = FindValue(object, key);
    if (!value || !value->is_array())
        return;
    target.clear();
    target.reserve(value->size());
    for (const Json& element : *value)
    {
        if (const auto* text = element.get_ptr<const Json::string_t*>())
            target.push_back(*text);
    }
}

// try_emplace does not overwrite, so a name that target already holds keeps its old number.
// Members whose value is not a number add no entry.
void ReadAttributeMap(const Json& object, const char* key, std::unordered_map<std::string, int>& target)
{
    const Json* value = FindValue(object, key);
    if (!value || !value->is_object())
        return;
    int number = 0;
    for (auto it = value->begin(); it != value->end(); ++it)
    {
        if (TryGetInt(it.value(), number))
            target.try_emplace(it.key(), number);
    }
}

// This wrapper and the four below give the template, which is local to this file, a callable name
// for each record type.
void ReadTextureInfo(const Json& object, const char* key, std::optional<TextureInfo>& target)
{
    ReadNestedRecord(object, key, target);
}

void ReadNormalTextureInfo(const Json& object, const char* key, std::optional<NormalTextureInfo>& target)
{
    ReadNestedRecord(object, key, target);
}

void ReadOcclusionTextureInfo(const Json& object, const char* key, std::optional<OcclusionTextureInfo>& target)
{
    ReadNestedRecord(object, key, target);
}

void ReadPbrMetallicRoughness(const Json& object, const char* key, std::optional<PbrMetallicRoughness>& target)
{
    ReadNestedRecord(object, key, target);
}

void ReadAccessorSparse(const Json& object, const char* key, std::optional<AccessorSparse>& target)
{
    ReadNestedRecord(object, key, target);
}

// Unlike the nested records above, the asset is a plain field and not an optional one, so its
// members are read straight into target and a missing version keeps its default.
void ReadAsset(const Json& object, const char* key, Asset& target)
{
    const Json* value = FindValue(object, key);
    if (!value || !value->is_object())
        return;
    ReadOptionalString(*value, "copyright", target.copyright);
    ReadOptionalString(*value, "generator", target.generator);
    ReadString(*value, "version", target.version);
}

} // namespace ZV::GLTF
