#pragma once

#include "ZorvaneCore/UnsafeVector.h"
#include "ZorvaneGrid/ModelGridChunkMeshBuilder.h"

#include <cstdint>

namespace ZV
{

// Collects chunk-mesh elements and triangles on the meshing thread, indexed locally, and hands
// them to a builder in one AppendBatch call. Its blocks are kept across flushes, so a writer that
// lives as long as its thread stops allocating once it has seen its largest batch.
struct ModelGridChunkMeshBatchWriter : ModelGridChunkMeshArrays
{
    bool IsEmpty() const { return Positions.empty() && Colors.empty() && Normals.empty() && UVs.empty() && NumGroups == 0; }
    void Clear();
    // Appends what was collected to the builder (nothing when empty) and clears.
    void Flush(IModelGridChunkMeshBuilder& builder);
};

} // namespace ZV
