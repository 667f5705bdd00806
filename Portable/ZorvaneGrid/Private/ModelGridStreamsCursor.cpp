// Opening and closing a run of plain boxes in a chunk mesh's separate lists.
#include "ModelGridStreamsCursor.h"

namespace ZV
{
namespace
{

// Grows `list` by `extra` entries left unwritten and answers its block and its size before.
template <typename T>
T* MakeRoom(unsafe_vector<T>& list, std::size_t extra, int32_t& count)
{
    // The old size is read before growing, as it is the index of the first new entry; the block is
    // read after, since growing can move it.
    count = int32_t(list.size());
    list.append_n(extra);
    return list.data();
}

} // namespace

// Makes room for the largest case, while the counts start at the old sizes: 3 boxes add room for
// 24 positions, 72 normals and 36 triangles.
void ModelGridStreamsCursor::Open(ModelGridChunkMeshStreams& out, std::size_t boxes)
{
    Out = &out;
    Positions = MakeRoom(out.Positions, boxes * BoxVertices, NumPositions);
    Colors = MakeRoom(out.Colors, boxes * BoxVertices, NumColors);
    Normals = MakeRoom(out.Normals, boxes * BoxCorners, NumNormals);
    UVs = MakeRoom(out.UVs, boxes * BoxCorners, NumUVs);
    TriangleVertices = MakeRoom(out.TriangleVertices, boxes * BoxTriangles, NumTriangles);
    // The triangle lists share NumTriangles, so the old sizes of these five are discarded; all six
    // must be equally long on entry.
    int32_t sameCount = 0;
    TriangleGroups = MakeRoom(out.TriangleGroups, boxes * BoxTriangles, sameCount);
    TriangleMaterials = MakeRoom(out.TriangleMaterials, boxes * BoxTriangles, sameCount);
    TriangleColors = MakeRoom(out.TriangleColors, boxes * BoxTriangles, sameCount);
    TriangleNormals = MakeRoom(out.TriangleNormals, boxes * BoxTriangles, sameCount);
    TriangleUVs = MakeRoom(out.TriangleUVs, boxes * BoxTriangles, sameCount);
    NumGroups = out.NumGroups;
}

void ModelGridStreamsCursor::Close()
{
    // Closing twice, or without Open, does nothing.
    if (!Out)
        return;
    // Cuts off room that was reserved but not written, for example for masked faces.
    Out->Positions.resize(std::size_t(NumPositions));
    Out->Colors.resize(std::size_t(NumColors));
    Out->Normals.resize(std::size_t(NumNormals));
    Out->UVs.resize(std::size_t(NumUVs));
    Out->TriangleVertices.resize(std::size_t(NumTriangles));
    Out->TriangleGroups.resize(std::size_t(NumTriangles));
    Out->TriangleMaterials.resize(std::size_t(NumTriangles));
    Out->TriangleColors.resize(std::size_t(NumTriangles));
    Out->TriangleNormals.resize(std::size_t(NumTriangles));
    Out->TriangleUVs.resize(std::size_t(NumTriangles));
    Out->NumGroups = NumGroups;
    // The block pointers keep their old values and must not be used until the next Open.
    Out = nullptr;
}

} // namespace ZV
