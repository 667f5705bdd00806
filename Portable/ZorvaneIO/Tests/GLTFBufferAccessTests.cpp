/*
 * Checks the bounds rules that turn accessor and buffer view indices into raw byte ranges. A table
 * of single-view, single-accessor documents runs through FindAccessorData against one 100-byte
 * buffer, covering exact fits, overruns by one element, negative values and 32-bit overflow. A
 * second test drives FindBufferViewBytes and FindAccessorData with indices outside the document's
 * lists.
 */
#include "ZorvaneIO/GLTFBufferAccess.h"

#include <gtest/gtest.h>

#include <climits>

namespace ZV::GLTF
{
namespace
{

struct AccessorCase
{
    const char* name;
    BufferView view;
    Accessor accessor;
    bool valid;
};

// The defaults describe three 4-byte floats, so an element is 12 bytes unless a case names another
// type.
Accessor MakeAccessor(int bufferView, int byteOffset, int count, const char* type = "VEC3", int componentType = 5126)
{
    Accessor accessor;
    accessor.bufferView = bufferView;
    accessor.byteOffset = byteOffset;
    accessor.count = count;
    accessor.type = type;
    accessor.componentType = componentType;
    return accessor;
}

// The last element needs only its own bytes, not a whole stride. With stride 24 and offset 12,
// four elements end at 12 + 3 * 24 + 12 = 96 and fit in 100, although 12 + 4 * 24 = 108 would not;
// with offset 20 they end at 104 and are refused.
TEST(GLTFBufferAccess, AccessorsAndViewsMustLieInsideTheirBuffer)
{
    // One buffer of 100 bytes; every case describes one view and one accessor on it.
    const AccessorCase cases[] = {
        {"exact fit", {std::nullopt, 0, 96, 4, 0, {}}, MakeAccessor(0, 0, 8), true},
        {"offset inside the view", {std::nullopt, 0, 96, 0, 0, {}}, MakeAccessor(0, 12, 7), true},
        {"one element too many", {std::nullopt, 0, 96, 4, 0, {}}, MakeAccessor(0, 0, 9), false},
        {"interleaved, last element fits", {std::nullopt, 0, 100, 0, 24, {}}, MakeAccessor(0, 12, 4), true},
        {"interleaved, last element overruns", {std::nullopt, 0, 100, 0, 24, {}}, MakeAccessor(0, 20, 4), false},
        {"stride below element size", {std::nullopt, 0, 96, 0, 8, {}}, MakeAccessor(0, 0, 2), false},
        {"view past the buffer end", {std::nullopt, 0, 97, 4, 0, {}}, MakeAccessor(0, 0, 1), false},
        {"view of another buffer", {std::nullopt, 1, 12, 0, 0, {}}, MakeAccessor(0, 0, 1), false},
        {"negative view offset", {std::nullopt, 0, 12, -12, 0, {}}, MakeAccessor(0, 0, 1), false},
        {"negative accessor offset", {std::nullopt, 0, 96, 0, 0, {}}, MakeAccessor(0, -4, 1), false},
        {"negative count", {std::nullopt, 0, 96, 0, 0, {}}, MakeAccessor(0, 0, -1), false},
        {"no elements", {std::nullopt, 0, 0, 100, 0, {}}, MakeAccessor(0, 0, 0), true},
        {"missing view", {std::nullopt, 0, 96, 0, 0, {}}, MakeAccessor(1, 0, 1), false},
        {"unknown component type", {std::nullopt, 0, 96, 0, 0, {}}, MakeAccessor(0, 0, 1, "VEC3", 5124), false},
        // Sums and products that wrap in 32 bits must still be refused.
        {"offsets that wrap in 32 bits", {std::nullopt, 0, INT_MAX, INT_MAX, 0, {}}, MakeAccessor(0, 0, 1), false},
        {"count times stride beyond 32 bits", {std::nullopt, 0, 96, 0, 252, {}}, MakeAccessor(0, 0, INT_MAX), false},
        {"accessor offset near the limit", {std::nullopt, 0, 96, 0, 0, {}}, MakeAccessor(0, INT_MAX, 1, "SCALAR", 5121), false},
    };
    const std::vector<std::vector<uint8_t>> buffers{std::vector<uint8_t>(100)};
    for (const AccessorCase& c : cases)
    {
        Document document;
        document.bufferViews.push_back(c.view);
        document.accessors.push_back(c.accessor);
        AccessorData data;
        EXPECT_EQ(FindAccessorData(document, buffers, 0, data), c.valid) << c.name;
        // An accessor without elements is valid, but its pointer and stride are left unchecked
        // because there is nothing to read through them.
        if (c.valid && c.accessor.count > 0)
        {
            EXPECT_EQ(data.first, buffers[0].data() + c.view.byteOffset + c.accessor.byteOffset) << c.name;
            // A view stride of 0 means tightly packed, which is 12 bytes here because the accepted
            // cases all use the default element.
            EXPECT_EQ(data.stride, c.view.byteStride == 0 ? 12 : c.view.byteStride) << c.name;
        }
    }
}

TEST(GLTFBufferAccess, IndicesOutsideTheListsAreRefused)
{
    Document document;
    document.bufferViews.push_back({std::nullopt, 0, 4, 0, 0, {}});
    const std::vector<std::vector<uint8_t>> buffers{std::vector<uint8_t>(4)};
    ByteRange range;
    EXPECT_TRUE(FindBufferViewBytes(document, buffers, 0, range));
    EXPECT_EQ(range.size, 4u);
    // Index 1 is one past the only view, the nearest value that has to be refused on the upper
    // side.
    for (int index : {-1, 1, INT_MAX})
        EXPECT_FALSE(FindBufferViewBytes(document, buffers, index, range)) << index;
    AccessorData data;
    // The document has a view but no accessors, so even accessor 0 is out of range.
    EXPECT_FALSE(FindAccessorData(document, buffers, 0, data));
    EXPECT_FALSE(FindAccessorData(document, {}, -1, data));
}

} // namespace
} // namespace ZV::GLTF
