/*
 * Turns buffer view and accessor indices from a document into pointers to loaded bytes, refusing
 * whatever does not fit. FindAccessorData builds on FindBufferViewBytes, so an accessor is checked
 * against its view and the view against its buffer. Results are written only on success and point
 * into bufferData, which must outlive them unchanged.
 */
#include "ZorvaneIO/GLTFBufferAccess.h"

namespace ZV::GLTF
{
namespace
{
template <typename List>
bool IsIndexOf(int index, const List& list)
{
    return index >= 0 && static_cast<std::uint64_t>(index) < list.size();
}
} // namespace

bool FindBufferViewBytes(const Document& document, const std::vector<std::vector<uint8_t>>& bufferData,
                         int viewIndex, ByteRange& range)
{
    if (!IsIndexOf(viewIndex, document.bufferViews))
        return false;
    const BufferView& view = document.bufferViews[static_cast<std::size_t>(viewIndex)];
    if (!IsIndexOf(view.buffer, bufferData) || view.byteOffset < 0 || view.byteLength < 0)
        return false;
    const std::vector<uint8_t>& bytes = bufferData[static_cast<std::size_t>(view.buffer)];
    // Both parts are known to be non-negative here, so the unsigned sum cannot wrap.
    const std::uint64_t end = static_cast<std::uint64_t>(view.byteOffset) + static_cast<std::uint64_t>(view.byteLength);
    if (end > bytes.size())
        return false;
    range.data = bytes.data() + view.byteOffset;
    range.size = static_cast<std::uint64_t>(view.byteLength);
    return true;
}

bool FindAccessorData(const Document& document, const std::vector<std::vector<uint8_t>>& bufferData,
                      int accessorIndex, AccessorData& data)
{
    if (!IsIndexOf(accessorIndex, document.accessors))
        return false;
    const Accessor& accessor = document.accessors[static_cast<std::size_t>(accessorIndex)];
    ByteRange view;
    if (!FindBufferViewBytes(document, bufferData, accessor.bufferView, view))
        return false;
    const int elementSize = accessor.GetElementByteSize();
    // FindBufferViewBytes has already checked this view index.
    const int viewStride = document.bufferViews[static_cast<std::size_t>(accessor.bufferView)].byteStride;
    // A stride of 0 means tightly packed elements.
    const int stride = viewStride == 0 ? elementSize : viewStride;
    if (elementSize <= 0 || accessor.count < 0 || accessor.byteOffset < 0 || stride < elementSize)
        return false;
    const std::uint64_t offset = static_cast<std::uint64_t>(accessor.byteOffset);
    if (offset > view.size)
        return false;
    // The last element needs only its own size, not a full stride: offset 4, count 3, stride 16
    // and size 12 end at 4 + 32 + 12 = 48. An empty accessor skips this, as count - 1 would be
    // negative.
    if (accessor.count > 0)
    {
        // At most (2^31) * (2^31) + 2^31 + 2^31: no overflow in 64 bits.
        const std::uint64_t end = offset + static_cast<std::uint64_t>(accessor.count - 1) * static_cast<std::uint64_t>(stride) +
                                  static_cast<std::uint64_t>(elementSize);
        if (end > view.size)
            return false;
    }
    data.first = view.data + offset;
    data.count = accessor.count;
    data.elementSize = elementSize;
    data.stride = stride;
    return true;
}

} // namespace ZV::GLTF
