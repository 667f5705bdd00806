/*
 * Hands the collected arrays to a builder as one batch of pointers and counts, then empties them
 * for the next round.
 */
#include "ModelGridChunkMeshBatchWriter.h"

namespace ZV
{

void ModelGridChunkMeshBatchWriter::Clear()
{
    Positions.clear();
    Colors.clear();
    Normals.clear();
    UVs.clear();
    Triangles.clear();
    NumGroups = 0;
}

void ModelGridChunkMeshBatchWriter::Flush(IModelGridChunkMeshBuilder& builder)
{
    // A group count alone is enough to go on, because IsEmpty looks at NumGroups too.
    if (IsEmpty() && Triangles.empty())
        return;
    ModelGridChunkMeshBatch batch;
    batch.Positions = Positions.data();
    batch.NumPositions = int32_t(Positions.size());
    batch.Colors = Colors.data();
    batch.NumColors = int32_t(Colors.size());
    batch.Normals = Normals.data();
    batch.NumNormals = int32_t(Normals.size());
    batch.UVs = UVs.data();
    batch.NumUVs = int32_t(UVs.size());
    batch.NumGroups = NumGroups;
    batch.Triangles = Triangles.data();
    batch.NumTriangles = int32_t(Triangles.size());
    // The batch only borrows the arrays, so they may be cleared only after this call returns.
    builder.AppendBatch(batch);
    Clear();
}

} // namespace ZV
