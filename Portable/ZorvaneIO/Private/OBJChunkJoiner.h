#pragma once

#include "OBJChunk.h"
#include "OBJLineCounts.h"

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
class OBJChunkJoiner
{
public:
    // `counts` sizes the container's lists once, so that joining never grows them.
    OBJChunkJoiner(OBJFormatData& data, const OBJLineCounts& counts);

    void Append(OBJChunk& chunk);
    // Appends chunks[0 .. count) in order, with the result of Append on each. The records are copied
    // on the host's parallel backend when there is one; `chunks` keep their storage for reuse.
    void AppendChunks(std::vector<std::unique_ptr<OBJChunk>>& chunks, std::size_t count);

private:
    void AppendHeader(OBJChunk& chunk);
    void MapMaterials(const OBJChunk& chunk);
    void AppendFaces(OBJChunk& chunk);
    template <typename Record>
    void ReserveOnFirstUse(unsafe_vector<Record>& list, bool& reserved);
    bool KeepsEveryRecord(const std::vector<std::unique_ptr<OBJChunk>>& chunks, std::size_t count) const;

    OBJFormatData& m_data;
    const OBJLineCounts m_counts;
    bool m_sawStatement = false;
    std::int32_t m_group = 0;
    std::int32_t m_material = -1;
    std::unordered_map<std::string, std::int32_t> m_materialIndices;
    std::vector<std::int32_t> m_chunkMaterials; // chunk material index to container index
    bool m_colorsReserved = false;
    bool m_trianglesReserved = false;
    bool m_quadsReserved = false;
};

} // namespace ZV
