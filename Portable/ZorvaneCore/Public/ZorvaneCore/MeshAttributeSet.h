#pragma once

#include "ZorvaneCore/BufferAllocator.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace ZV
{

// Name and index of a mesh attribute, 16 bytes. Names longer than 14 characters are cut to 14;
// a 14-character name is stored without a terminating zero.
struct MeshAttributeID
{
    static constexpr std::size_t MaxNameLength = 14;

    char Name[MaxNameLength] = {};
    std::uint8_t Index = 0;
    std::uint8_t NameLength = 0;

    // The id of `name` (cut to 14 characters, zero-padded) with `index`.
    static MeshAttributeID Make(std::string_view name, std::uint8_t index);
    // The per-element RGBA float colour attribute "COLOR4F".
    static MeshAttributeID Color4f(std::uint8_t index);
    // The per-element material attribute "MATERIAL".
    static MeshAttributeID Material(std::uint8_t index);

    std::string_view GetName() const { return std::string_view(Name, NameLength); }
    // True when both ids carry the same name; the index is ignored.
    bool HasSameName(const MeshAttributeID& other) const;
    bool operator==(const MeshAttributeID& other) const { return HasSameName(other) && Index == other.Index; }
};
static_assert(sizeof(MeshAttributeID) == 16);

// Element layout of an attribute: byte 0 is the component count, byte 1 the bytes per component.
struct MeshAttributeFormat
{
    std::uint32_t Value = 0;

    std::uint32_t ComponentCount() const { return Value & 0xFFu; }
    std::uint32_t BytesPerComponent() const { return (Value >> 8) & 0xFFu; }
    std::size_t ElementSize() const { return std::size_t(ComponentCount()) * BytesPerComponent(); }
    bool operator==(const MeshAttributeFormat& other) const { return Value == other.Value; }
};

// Four 4-byte components (RGBA float): 1028.
MeshAttributeFormat MakeAttributeFormatFloat4();
// One 1-byte component: 257.
MeshAttributeFormat MakeAttributeFormatUInt8();

// Byte storage of one attribute; element i starts at byte i * ElementSize(). Unchecked access.
class MeshAttributeBuffer
{
public:
    // The allocator is not owned and must outlive the buffer; null selects the global functions.
    explicit MeshAttributeBuffer(MeshAttributeFormat format, IBufferAllocator* allocator = nullptr);
    ~MeshAttributeBuffer();
    MeshAttributeBuffer(const MeshAttributeBuffer&) = delete;
    MeshAttributeBuffer& operator=(const MeshAttributeBuffer&) = delete;

    // Sets the byte length to n * ElementSize(). Growing past the capacity allocates exactly the
    // new length and keeps the old bytes; shrinking keeps the block; 0 empties. New bytes are
    // uninitialised. Returns false, changing nothing, when the byte length overflows.
    bool SetNumElements(std::uint64_t n);

    MeshAttributeFormat Format() const { return m_format; }
    std::size_t ElementSize() const { return m_format.ElementSize(); }
    std::uint64_t NumElements() const;
    std::uint64_t ByteLength() const { return m_byteLength; }
    std::uint64_t ByteCapacity() const { return m_byteCapacity; }
    std::byte* Data() { return m_data; }
    const std::byte* Data() const { return m_data; }
    // Start of element i.
    std::byte* Element(std::uint64_t i) { return m_data + i * ElementSize(); }
    const std::byte* Element(std::uint64_t i) const { return m_data + i * ElementSize(); }

private:
    MeshAttributeFormat m_format;
    std::byte* m_data = nullptr;
    std::uint64_t m_byteLength = 0;
    std::uint64_t m_byteCapacity = 0;
    IBufferAllocator* m_allocator = nullptr;
};

// One named attribute and its storage.
class MeshAttribute
{
public:
    MeshAttribute(const MeshAttributeID& id, MeshAttributeFormat format) : ID(id), Buffer(format) {}
    virtual ~MeshAttribute() = default;

    MeshAttributeID ID;
    MeshAttributeBuffer Buffer;
};

// Named, typed per-vertex and per-triangle attribute arrays. The set owns its attributes and the
// raw blocks handed to it, and releases them when destroyed.
class MeshAttributeSet
{
public:
    // Adds a vertex attribute with an empty buffer of `format`, sized to `elementCount` when above 0.
    // Returns the id it received: its index is the larger of the requested one and the largest index
    // among the vertex attributes of the same name.
    MeshAttributeID AddVertexAttribute(const MeshAttributeID& id, MeshAttributeFormat format, std::int64_t elementCount = 0);
    // The same for the triangle attributes.
    MeshAttributeID AddTriangleAttribute(const MeshAttributeID& id, MeshAttributeFormat format, std::int64_t elementCount = 0);

    // The buffer of the first vertex (or triangle) attribute equal to `id`, or null.
    MeshAttributeBuffer* FindVertexAttribute(const MeshAttributeID& id);
    const MeshAttributeBuffer* FindVertexAttribute(const MeshAttributeID& id) const;
    MeshAttributeBuffer* FindTriangleAttribute(const MeshAttributeID& id);
    const MeshAttributeBuffer* FindTriangleAttribute(const MeshAttributeID& id) const;

    // In order of addition.
    std::vector<std::unique_ptr<MeshAttribute>> VertexAttributes;
    std::vector<std::unique_ptr<MeshAttribute>> TriangleAttributes;
    // Blocks whose lifetime the owner of the set ties to it.
    std::vector<std::unique_ptr<std::byte[]>> RawBlocks;
};

} // namespace ZV
