// FDynamicMesh3::AppendVertices: many vertices in one step, with the ids, values and change stamps
// that appending them one by one would give on a mesh without free vertex ids; and TransformVertices,
// every live position moved at once, as SetVertex one by one would.
//
// The id space and the per-vertex arrays grow once; the values are then copied in chunks, on the
// worker pool only when there are enough of them to pay for waking it. A large append faults the
// positions' fresh pages in on all workers first: the kernel zeroing them one page at a time on the
// thread that grows the array was most of the time a million vertices took.

#include "DynamicMesh/DynamicMesh3.h"

#include "BulkAppendParallel.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <limits>

namespace UE::Geometry
{
namespace
{
// Below this many vertices the copy runs serially: it takes about 0.2 ms on one thread (a million
// vertices append in about 3 ms, see BulkAppendBenchmarks), less than waking the pool is worth.
constexpr size_t ParallelVertexThreshold = 65536;
constexpr size_t CopyGrain = 32768;

/** Body(Begin, End) over chunks of [0, Count), on the workers for large counts. */
template <typename BodyType> void ForChunks(size_t Count, BodyType&& Body)
{
    if (Count < ParallelVertexThreshold)
    {
        Body(size_t(0), Count);
        return;
    }
    tbb::parallel_for(tbb::blocked_range<size_t>(0, Count, CopyGrain), [&](const tbb::blocked_range<size_t>& R) { Body(R.begin(), R.end()); });
}

/** Writes Value(I) to Out[First + I] for I in [0, Count). */
template <typename T, typename ValueType> void FillRange(std::vector<T>& Out, size_t First, size_t Count, ValueType&& Value)
{
    T* const Base = Out.data() + First;
    ForChunks(Count, [&](size_t Begin, size_t End) {
        for (size_t I = Begin; I < End; ++I) Base[I] = Value(I);
    });
}

/** Fills a present per-vertex layer from Given when it holds one value per vertex, else with Default. */
template <typename T> void FillLayer(std::vector<T>& Layer, size_t First, size_t Count, std::span<const T> Given, const T& Default)
{
    if (Layer.size() < First + Count) Layer.resize(First + Count, Default);
    if (Given.size() == Count) FillRange(Layer, First, Count, [&](size_t I) { return Given[I]; });
    else FillRange(Layer, First, Count, [&](size_t) { return Default; });
}
} // namespace

int32_t FDynamicMesh3::AppendVertices(size_t Count, const std::function<void(size_t Begin, size_t End, FVector3d* Out)>& Fill)
{
    const int32_t First = MaxVertexID();
    if (Count > size_t(std::numeric_limits<int32_t>::max() - First)) return InvalidID;
    if (Count == 0) return First;
    const size_t End = size_t(First) + Count;

    VertexRefCounts.AppendRange(int32_t(Count));
    if (Vertices.size() < End)
    {
        if (Count < ParallelVertexThreshold) Vertices.resize(End);
        else BulkAppend::ResizeFaulted(Vertices, End);
    }
    VertexEdgeLists.Resize(int32_t(End));
    FVector3d* const Base = Vertices.data() + First;
    ForChunks(Count, [&](size_t Begin, size_t ChunkEnd) { Fill(Begin, ChunkEnd, Base + Begin); });
    if (bHasVertexNormals) FillLayer(VertexNormals, size_t(First), Count, std::span<const FVector3f>(), FVector3f(0, 0, 1));
    if (bHasVertexColors) FillLayer(VertexColors, size_t(First), Count, std::span<const FVector3f>(), FVector3f(1, 1, 1));
    if (bHasVertexUVs) FillLayer(VertexUVs, size_t(First), Count, std::span<const FVector2f>(), FVector2f(0, 0));

    // Each AppendVertex moves both stamps by one; the stamps wrap the same way.
    ShapeChangeStamp += uint32_t(Count);
    TopologyChangeStamp += uint32_t(Count);
    return First;
}

int32_t FDynamicMesh3::AppendVertices(std::span<const FVector3d> Positions, std::span<const FVector3f> Normals,
                                      std::span<const FVector3f> Colors, std::span<const FVector2f> UVs)
{
    const int32_t First = AppendVertices(Positions.size(), [&](size_t Begin, size_t End, FVector3d* Out) {
        std::copy(Positions.data() + Begin, Positions.data() + End, Out);
    });
    if (First == InvalidID || Positions.empty()) return First;
    const size_t Count = Positions.size();
    // The layers that were given are written over the defaults.
    if (bHasVertexNormals && Normals.size() == Count) FillLayer(VertexNormals, size_t(First), Count, Normals, FVector3f(0, 0, 1));
    if (bHasVertexColors && Colors.size() == Count) FillLayer(VertexColors, size_t(First), Count, Colors, FVector3f(1, 1, 1));
    if (bHasVertexUVs && UVs.size() == Count) FillLayer(VertexUVs, size_t(First), Count, UVs, FVector2f(0, 0));
    return First;
}

void FDynamicMesh3::TransformVertices(const std::function<FVector3d(const FVector3d&)>& Transform)
{
    const size_t Count = size_t(MaxVertexID());
    FillRange(Vertices, 0, Count, [&](size_t V) { return VertexRefCounts.IsValidUnsafe(int32_t(V)) ? Transform(Vertices[V]) : Vertices[V]; });
    // Each SetVertex moves the shape stamp by one.
    ShapeChangeStamp += uint32_t(VertexCount());
}
} // namespace UE::Geometry
