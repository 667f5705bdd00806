/*
 * Feeds a locally indexed batch into a builder one element at a time. The id returned for each
 * element is kept in a single scratch array, and the triangles are then translated from local
 * indices to those ids, which is why all elements go in before the first triangle.
 */
#include "ZorvaneGrid/ModelGridChunkMeshBuilder.h"

#include "ModelGridThreadScratch.h"
#include "ZorvaneCore/UnsafeVector.h"

namespace ZV
{
namespace
{

// The builder ids of one kind of batch element; a local index outside the batch maps to -1.
struct ElementIds
{
    // Points into the shared scratch array, so it holds only until that array grows.
    const int32_t* Ids;
    int32_t Count;

    // The unsigned cast covers both ends of the range in one test: -1 becomes 4294967295, which is
    // not below Count.
    int32_t operator[](int32_t local) const { return uint32_t(local) < uint32_t(Count) ? Ids[local] : -1; }
    Index3i operator()(const Index3i& local) const { return Index3i((*this)[local.a], (*this)[local.b], (*this)[local.c]); }
};

} // namespace

void IModelGridChunkMeshBuilder::AppendBatch(const ModelGridChunkMeshBatch& batch)
{
    const ModelGridThreadScratch<unsafe_vector<int32_t>> scratch;
    unsafe_vector<int32_t>& ids = *scratch;
    ids.clear();
    // Adds one id slot per element and fills it from the callback; a zero or negative count adds
    // none. Callers keep only Count from the result, as its pointer may go stale with the next
    // append.
    const auto appendEach = [&](int32_t count, auto&& append) {
        const std::size_t first = ids.append_n(std::size_t(count > 0 ? count : 0));
        for (int32_t i = 0; i < count; ++i)
            ids[first + std::size_t(i)] = append(i);
        return ElementIds{ids.data() + first, count > 0 ? count : 0};
    };
    // Offsets, not pointers: later appends may move the block.
    const std::size_t positionsAt = ids.size();
    const int32_t numPositions = appendEach(batch.NumPositions, [&](int32_t i) { return AppendVertex(batch.Positions[i]); }).Count;
    const std::size_t colorsAt = ids.size();
    const int32_t numColors = appendEach(batch.NumColors, [&](int32_t i) { return AppendColor(batch.Colors[i], true); }).Count;
    const std::size_t normalsAt = ids.size();
    const int32_t numNormals = appendEach(batch.NumNormals, [&](int32_t i) { return AppendNormal(batch.Normals[i]); }).Count;
    const std::size_t uvsAt = ids.size();
    const int32_t numUVs = appendEach(batch.NumUVs, [&](int32_t i) { return AppendUV(batch.UVs[i]); }).Count;
    const std::size_t groupsAt = ids.size();
    const int32_t numGroups = appendEach(batch.NumGroups, [&](int32_t) { return AllocateGroupID(); }).Count;

    // The array no longer grows from here on, so pointers are fine. With 3 vertices and 2 colors,
    // the colors start at offset 3 and the normals at 5.
    const ElementIds vertices{ids.data() + positionsAt, numPositions};
    const ElementIds colors{ids.data() + colorsAt, numColors};
    const ElementIds normals{ids.data() + normalsAt, numNormals};
    const ElementIds uvs{ids.data() + uvsAt, numUVs};
    const ElementIds groups{ids.data() + groupsAt, numGroups};
    for (int32_t i = 0; i < batch.NumTriangles; ++i)
    {
        const ModelGridChunkTriangle& t = batch.Triangles[i];
        const int32_t triangle = AppendTriangle(vertices(t.Vertices), groups[t.Group]);
        // Without a valid triangle id there is nothing to attach the attributes to.
        if (triangle < 0)
            continue;
        SetTriangleNormals(triangle, normals(t.Normals));
        SetTriangleMaterialID(triangle, t.MaterialId);
        SetTriangleColors(triangle, colors(t.Colors));
        if (t.bHasUVs)
            SetTriangleUVs(triangle, uvs(t.UVs));
    }
}

} // namespace ZV
