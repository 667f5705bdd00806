#pragma once

#include "OBJChunk.h"

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace ZV
{

// Appends parsed chunks, in file order, to the reader's container, resolving what each chunk left
// relative: group numbers, material indices, header comments and record indices. The result is
// the same as parsing all lines one after the other.
//
// The container's lists are sized ahead from what the text read so far holds per byte (counted from
// the first line of each kind in the window), projected over the rest of the file, so that they rarely grow (a growth copies the list). Room reserved
// and never filled costs address space only: its pages are never touched.
class [[gnu::visibility("hidden")]] OBJChunkJoiner
{
public:
    // `fileBytes`: the size of the whole file, 0 when unknown.
    OBJChunkJoiner(OBJFormatData& data, std::uint64_t fileBytes);

    void Append(OBJChunk& chunk);
    // Appends chunks[0 .. count), parsed from `textBytes` bytes of the file, in order, with the
    // result of Append on each. The records are copied on the host's parallel backend when there is
    // one; `chunks` keep their storage for reuse.
    void AppendChunks(std::vector<std::unique_ptr<OBJChunk>>& chunks, std::size_t count, std::size_t textBytes);

private:
    void AppendHeader(OBJChunk& chunk);
    void MapMaterials(const OBJChunk& chunk);
    void AppendFaces(OBJChunk& chunk);
    struct KindCount;
    void MakeRoom(const std::vector<std::unique_ptr<OBJChunk>>& chunks, std::size_t count, std::size_t textBytes);
    template <typename Record>
    void MakeRoomFor(unsafe_vector<Record>& list, const KindCount& count, std::size_t windowBytes) const;
    bool KeepsEveryRecord(const std::vector<std::unique_ptr<OBJChunk>>& chunks, std::size_t count) const;

    OBJFormatData& m_data;
    const std::uint64_t m_fileBytes;
    std::uint64_t m_bytesJoined = 0;
    bool m_sawStatement = false;
    std::int32_t m_group = 0;
    std::int32_t m_material = -1;
    std::unordered_map<std::string, std::int32_t> m_materialIndices;
    std::vector<std::int32_t> m_chunkMaterials; // chunk material index to container index
};

} // namespace ZV
