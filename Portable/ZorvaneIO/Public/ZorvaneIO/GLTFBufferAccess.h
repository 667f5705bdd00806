#pragma once

#include "ZorvaneIO/GLTFDocument.h"

#include <cstdint>
#include <vector>

// Checked access to the bytes behind buffer views and accessors. Every index and range of a document
// comes from the file and is checked here, in 64-bit arithmetic, against the loaded buffer bytes
// before anything is read; consumers read buffer data only through these functions.
namespace ZV::GLTF
{

struct ByteRange
{
    const uint8_t* data = nullptr;
    std::uint64_t size = 0;
};

// Where an accessor's elements are: element i starts at first + i * stride and is elementSize bytes.
struct AccessorData
{
    const uint8_t* first = nullptr;
    int count = 0;
    int elementSize = 0;
    int stride = 0; // the view's byteStride, or elementSize when the view gives none
};

// The bytes of buffer view `viewIndex`. False when the index, its buffer index or its range
// [byteOffset, byteOffset + byteLength) does not lie inside `bufferData`, or a value is negative.
bool FindBufferViewBytes(const Document& document, const std::vector<std::vector<uint8_t>>& bufferData,
                         int viewIndex, ByteRange& range);

// The elements of accessor `accessorIndex`. False when the accessor or its view is missing, its
// element size is 0 (unknown type or component type), its count or offset is negative, the view's
// stride is below the element size, or the last element does not end inside the view.
bool FindAccessorData(const Document& document, const std::vector<std::vector<uint8_t>>& bufferData,
                      int accessorIndex, AccessorData& data);

} // namespace ZV::GLTF
