/*
 * Loads an STL file, telling binary from text by its first 84 bytes and its size. A file that
 * begins with "solid" is read as text unless its size is exactly what its count field implies;
 * everything else is read as binary. The binary path decodes into a separate object and changes
 * the caller's data only once all triangles are in, so a failure there leaves the data untouched.
 * New triangles are appended to those already present, while the header is replaced.
 */
#include "ZorvaneIO/STLReader.h"

#include "LargeBlockAdvice.h"

#include "ZorvaneCore/FileBinaryInputStream.h"
#include "ZorvaneCore/FileTextLineReader.h"

#include <bit>
#include <cstring>
#include <filesystem>

namespace ZV
{
namespace
{
static_assert(std::endian::native == std::endian::little, "binary STL is decoded by copying little-endian bytes");

constexpr std::uint64_t kHeaderSize = 80;
constexpr std::uint64_t kFirstTriangle = 84;
// Twelve 4-byte floats and a 2-byte attribute, packed without padding: 48 + 2 = 50.
constexpr std::uint64_t kTriangleSize = 50;
// Triangles decoded per read: a few megabytes stay in cache between the read and the decode.
constexpr std::uint64_t kTrianglesPerChunk = 1 << 16;

// Copies the bytes because the address need not be aligned for a 32-bit load.
std::uint32_t LoadU32(const std::uint8_t* bytes)
{
    std::uint32_t value = 0;
    std::memcpy(&value, bytes, sizeof(value));
    return value;
}

// Fields are copied one at a time because file records are 50 bytes apart, whatever the size of
// STLTriangle in memory.
void DecodeTriangles(const std::uint8_t* bytes, std::uint64_t count, STLTriangle* triangles)
{
    for (std::uint64_t i = 0; i < count; ++i, bytes += kTriangleSize)
    {
        STLTriangle& triangle = triangles[i];
        std::memcpy(&triangle.Normal, bytes, 12);
        std::memcpy(&triangle.Vertex0, bytes + 12, 12);
        std::memcpy(&triangle.Vertex1, bytes + 24, 12);
        std::memcpy(&triangle.Vertex2, bytes + 36, 12);
        std::memcpy(&triangle.Attribute, bytes + 48, 2);
    }
}

// A count of 2 calls for 84 + 2 * 50 = 184 bytes. The first test ensures that the count field was
// really in the file, and the product is 64-bit, so no count can wrap it.
bool HasExactBinarySize(const std::uint8_t* prefix, std::uint64_t fileSize)
{
    return fileSize >= kFirstTriangle && fileSize == kFirstTriangle + kTriangleSize * LoadU32(prefix + kHeaderSize);
}

// The triangles of a binary file; false when the file holds fewer than its count says, since
// missing triangles are not at the origin.
bool ReadBinaryTriangles(BinaryInputStream& input, std::uint64_t fileSize, std::uint32_t count,
                         unsafe_vector<STLTriangle>& triangles)
{
    // Checked before the resize so that the count cannot cause an oversized allocation. Extra
    // bytes after the last triangle are accepted.
    if (kFirstTriangle + kTriangleSize * count > fileSize)
        return false;
    triangles.resize(count);
    AdviseLargeBlock(triangles.data(), static_cast<std::size_t>(count) * sizeof(STLTriangle));
    std::vector<std::uint8_t> chunk(static_cast<std::size_t>(kTriangleSize * (count < kTrianglesPerChunk ? count : kTrianglesPerChunk)));
    for (std::uint64_t done = 0; done < count;)
    {
        // 100000 triangles are read as 65536 and then 34464. A full chunk is 3276800 bytes, well
        // within the 32-bit length that ReadBytes is given.
        const std::uint64_t n = (count - done) < kTrianglesPerChunk ? (count - done) : kTrianglesPerChunk;
        if (!input.ReadBytes(chunk.data(), static_cast<std::int32_t>(n * kTriangleSize)))
            return false; // the file shrank after it was sized
        DecodeTriangles(chunk.data(), n, triangles.data() + done);
        done += n;
    }
    return true;
}

bool ReadBinarySTL(FileBinaryInputStream& input, std::uint64_t fileSize, STLFormatData& data)
{
    if (fileSize < kFirstTriangle)
        return false;
    std::uint8_t prefix[kFirstTriangle] = {};
    // The caller has already consumed the prefix. Reading it again from the start leaves the
    // stream at byte 84, where the triangles begin.
    input.Seek(0);
    if (!input.ReadBytes(prefix, static_cast<std::int32_t>(kFirstTriangle)))
        return false;
    STLFormatData read;
    if (!ReadBinaryTriangles(input, fileSize, LoadU32(prefix + kHeaderSize), read.Triangles))
        return false;
    data.Header.assign(prefix, prefix + kHeaderSize);
    if (data.Triangles.empty())
    {
        data.Triangles = std::move(read.Triangles);
    }
    else
    {
        const std::size_t first = data.Triangles.append_n(read.Triangles.size());
        // A bytewise copy, which relies on STLTriangle staying trivially copyable.
        std::memcpy(static_cast<void*>(data.Triangles.data() + first), read.Triangles.data(),
                    read.Triangles.size() * sizeof(STLTriangle));
    }
    return true;
}

bool ReadTextSTL(const std::string& path, STLFormatData& data)
{
    FileTextLineReader reader(path);
    // ReadSTLText returns true whatever it finds, so a reader with nothing to read has to be
    // caught here.
    if (reader.IsEOF())
        return false;
    return ReadSTLText(reader, data);
}
} // namespace

bool ReadSTLFile(const std::string& path, STLFormatData& data)
{
    std::error_code error;
    if (!std::filesystem::exists(path, error) || error)
        return false;
    FileBinaryInputStream input(path);
    if (input.HasFailed())
        return false;
    // The size bounds the triangle count, so a count field cannot make the reader allocate more
    // than the file can hold.
    const std::uint64_t fileSize = std::filesystem::file_size(path, error);
    if (error)
        return false;

    std::uint8_t prefix[kFirstTriangle] = {};
    // A text file can be shorter than 84 bytes, so only the bytes that exist are requested.
    const std::uint64_t prefixSize = fileSize < kFirstTriangle ? fileSize : kFirstTriangle;
    if (prefixSize > 0 && !input.ReadBytes(prefix, static_cast<std::int32_t>(prefixSize)))
        return false;
    const bool startsWithSolid = prefixSize >= 5 && std::memcmp(prefix, "solid", 5) == 0;
    // A binary header may also begin with "solid", so the exact size settles which form it is.
    if (startsWithSolid && !HasExactBinarySize(prefix, fileSize))
    {
        input.Close();
        return ReadTextSTL(path, data);
    }
    return ReadBinarySTL(input, fileSize, data);
}

} // namespace ZV
