/*
 * Holds named, indexed attribute arrays for a mesh, in separate lists for vertices and triangles.
 * The add methods share AddAttribute and the find methods share FindAttribute, so both lists
 * follow the same rules. Each attribute owns a raw byte buffer whose length is an element count
 * times the element size of its format. Adding returns the stored ID, which is the one to pass to
 * the find methods.
 */
#include "ZorvaneCore/MeshAttributeSet.h"

#include <algorithm>
#include <cstring>

namespace ZV
{

MeshAttributeID MeshAttributeID::Make(std::string_view name, std::uint8_t index)
{
    MeshAttributeID id;
    // Longer names are cut without an error, so two names that differ only past MaxNameLength
    // become the same.
    const std::size_t length = std::min(name.size(), MaxNameLength);
    std::memcpy(id.Name, name.data(), length);
    id.Index = index;
    id.NameLength = static_cast<std::uint8_t>(length);
    return id;
}

MeshAttributeID MeshAttributeID::Color4f(std::uint8_t index)
{
    return Make("COLOR4F", index);
}

MeshAttributeID MeshAttributeID::Material(std::uint8_t index)
{
    return Make("MATERIAL", index);
}

bool MeshAttributeID::HasSameName(const MeshAttributeID& other) const
{
    // The whole array is compared, so the bytes after a short name count too and must agree for
    // equal names.
    return NameLength == other.NameLength && std::memcmp(Name, other.Name, MaxNameLength) == 0;
}

MeshAttributeFormat MakeAttributeFormatFloat4()
{
    return MeshAttributeFormat{0x0404u};
}

MeshAttributeFormat MakeAttributeFormatUInt8()
{
    return MeshAttributeFormat{0x0101u};
}

// ---------------------------------------------------------------------------------------------
// MeshAttributeBuffer

MeshAttributeBuffer::MeshAttributeBuffer(MeshAttributeFormat format, IBufferAllocator* allocator)
    : m_format(format)
    , m_allocator(allocator)
{
}

MeshAttributeBuffer::~MeshAttributeBuffer()
{
    // The block goes back through the allocator it came from, so an allocator passed to the
    // constructor must outlive the buffer.
    Detail::FreeBlock(m_allocator, m_data);
}

std::uint64_t MeshAttributeBuffer::NumElements() const
{
    const std::size_t elementSize = ElementSize();
    return elementSize == 0 ? 0 : m_byteLength / elementSize;
}

// Growth past the capacity moves the data to a new block, but shrinking keeps the block: at 16
// bytes an element, going from 10 to 4 and back to 10 allocates nothing new. Pointers into the
// data are stale after such a move or a zero count.
bool MeshAttributeBuffer::SetNumElements(std::uint64_t n)
{
    const std::uint64_t elementSize = ElementSize();
    // Dividing first finds a product that would wrap and yield a small buffer for a huge count.
    if (elementSize != 0 && n > UINT64_MAX / elementSize)
        return false;
    const std::uint64_t newLength = n * elementSize;
    if (newLength == 0)
    {
        Detail::FreeBlock(m_allocator, m_data);
        m_data = nullptr;
        m_byteLength = 0;
        m_byteCapacity = 0;
        return true;
    }
    if (newLength > m_byteCapacity)
    {
        if (newLength > SIZE_MAX)
            return false;
        auto* block = static_cast<std::byte*>(Detail::AllocateBlock(m_allocator, static_cast<std::size_t>(newLength)));
        // Only the bytes in use are copied; the added part is not set here. The old block is freed
        // after the copy has read it.
        if (m_byteLength != 0)
            std::memcpy(block, m_data, static_cast<std::size_t>(m_byteLength));
        Detail::FreeBlock(m_allocator, m_data);
        m_data = block;
        m_byteCapacity = newLength;
    }
    m_byteLength = newLength;
    return true;
}

// ---------------------------------------------------------------------------------------------
// MeshAttributeSet

namespace
{
using AttributeList = std::vector<std::unique_ptr<MeshAttribute>>;

MeshAttributeID AddAttribute(AttributeList& list, const MeshAttributeID& requested, MeshAttributeFormat format, std::int64_t elementCount)
{
    MeshAttributeID id = requested;
    for (const std::unique_ptr<MeshAttribute>& attribute : list)
    {
        if (attribute->ID.HasSameName(id))
            id.Index = std::max(id.Index, attribute->ID.Index);
    }
    auto attribute = std::make_unique<MeshAttribute>(id, format);
    if (elementCount > 0)
        attribute->Buffer.SetNumElements(static_cast<std::uint64_t>(elementCount));
    list.push_back(std::move(attribute));
    return id;
}

// The list holds pointers to attributes, so the returned address stays good when later additions
// make the vector move its elements.
MeshAttributeBuffer* FindAttribute(const AttributeList& list, const MeshAttributeID& id)
{
    for (const std::unique_ptr<MeshAttribute>& attribute : list)
    {
        if (attribute->ID == id)
            return &attribute->Buffer;
    }
    return nullptr;
}
} // namespace

MeshAttributeID MeshAttributeSet::AddVertexAttribute(const MeshAttributeID& id, MeshAttributeFormat format, std::int64_t elementCount)
{
    return AddAttribute(VertexAttributes, id, format, elementCount);
}

MeshAttributeID MeshAttributeSet::AddTriangleAttribute(const MeshAttributeID& id, MeshAttributeFormat format, std::int64_t elementCount)
{
    return AddAttribute(TriangleAttributes, id, format, elementCount);
}

MeshAttributeBuffer* MeshAttributeSet::FindVertexAttribute(const MeshAttributeID& id)
{
    return FindAttribute(VertexAttributes, id);
}

const MeshAttributeBuffer* MeshAttributeSet::FindVertexAttribute(const MeshAttributeID& id) const
{
    return FindAttribute(VertexAttributes, id);
}

MeshAttributeBuffer* MeshAttributeSet::FindTriangleAttribute(const MeshAttributeID& id)
{
    return FindAttribute(TriangleAttributes, id);
}

const MeshAttributeBuffer* MeshAttributeSet::FindTriangleAttribute(const MeshAttributeID& id) const
{
    return FindAttribute(TriangleAttributes, id);
}

} // namespace ZV
