/*
 * Turns an accessor's type name into an index shared by two parallel tables and uses it to work
 * out the byte size of one element.
 */
#include "ZorvaneIO/GLTFDocument.h"

namespace ZV::GLTF
{
namespace
{
// This table and kComponentsPerType are read with the same index, so a new type needs an entry at
// the same position in both and a higher kTypeCount.
constexpr const char* kTypeNames[] = {"SCALAR", "VEC2", "VEC3", "VEC4", "MAT2", "MAT3", "MAT4"};
constexpr int kComponentsPerType[] = {1, 2, 3, 4, 4, 9, 16};
constexpr int kTypeCount = 7;

int ComponentByteSize(int componentType)
{
    switch (componentType)
    {
    case 5120: // signed byte
    case 5121: // unsigned byte
        return 1;
    case 5122: // signed short
    case 5123: // unsigned short
        return 2;
    case 5125: // unsigned int
    case 5126: // float
        return 4;
    default: // 5124 (signed int) is not a glTF component type
        return 0;
    }
}
} // namespace

const char* GetAccessorTypeName(int typeIndex)
{
    return (typeIndex >= 0 && typeIndex < kTypeCount) ? kTypeNames[typeIndex] : "";
}

// An unknown name leaves typeIndex untouched; GetTypeIndex relies on that to fall back to 0, the
// index of SCALAR.
bool FindAccessorTypeIndex(const std::string& typeName, int& typeIndex)
{
    for (int i = 0; i < kTypeCount; ++i)
    {
        if (typeName == kTypeNames[i])
        {
            typeIndex = i;
            return true;
        }
    }
    return false;
}

int Accessor::GetTypeIndex() const
{
    int index = 0;
    FindAccessorTypeIndex(type, index);
    return index;
}

// VEC3 with component type 5126 gives 3 * 4 = 12 bytes; an unknown type name or component type
// gives 0.
int Accessor::GetElementByteSize() const
{
    int index = 0;
    if (!FindAccessorTypeIndex(type, index))
        return 0;
    return kComponentsPerType[index] * ComponentByteSize(componentType);
}

} // namespace ZV::GLTF
