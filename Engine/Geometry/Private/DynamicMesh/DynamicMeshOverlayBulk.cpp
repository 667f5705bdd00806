// The overlay's bulk loads: many elements and many triangles at once, for readers that bring a whole
// overlay (stored scenes, imports). SetTriangles gives exactly the result of SetTriangle called in order:
// when every triangle is checked to be independent of the others it is written in parallel, and
// otherwise (rare: damaged input, or triangles set already) the calls are made one by one.

#include "DynamicMesh/DynamicMeshOverlay.h"

#include "DynamicMesh/DynamicMesh3.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace UE::Geometry
{
namespace
{
constexpr size_t GrainSize = 16384;

template <typename FuncType> void ParallelRange(size_t Count, FuncType&& Func)
{
    tbb::parallel_for(tbb::blocked_range<size_t>(0, Count, GrainSize), [&](const tbb::blocked_range<size_t>& R) {
        for (size_t I = R.begin(); I != R.end(); ++I) Func(I);
    });
}
} // namespace

template <typename RealType, int ElementSize>
int32_t TDynamicMeshOverlay<RealType, ElementSize>::AppendElements(const void* PackedValues, int32_t Count)
{
    const size_t Added = size_t(std::max(Count, 0));
    const int32_t First = ElementsRefCounts.AppendRange(int32_t(Added));
    ParentVertices.resize(size_t(ElementsRefCounts.GetMaxIndex()), InvalidID);
    Elements.resize(size_t(ElementsRefCounts.GetMaxIndex()) * ElementSize);
    if (Added != 0) std::memcpy(&Elements[size_t(First) * ElementSize], PackedValues, Added * ElementSize * sizeof(RealType));
    return First;
}

template <typename RealType, int ElementSize>
int32_t TDynamicMeshOverlay<RealType, ElementSize>::SetTriangles(const std::vector<int32_t>& TriangleIDs, const std::vector<FIndex3i>& TriElements)
{
    const size_t Count = std::min(TriangleIDs.size(), TriElements.size());
    if (!ParentMesh || Count == 0) return 0;
    const int32_t MaxElement = MaxElementID();
    // Each element's vertex as the corners claim it: the first claim wins, a different one is a conflict.
    std::vector<int32_t> Claimed(ParentVertices.begin(), ParentVertices.end());
    std::vector<uint8_t> Accepted(Count, 0);
    std::atomic<bool> bOrderMatters{false};
    ParallelRange(Count, [&](size_t I) {
        const int32_t TriangleID = TriangleIDs[I];
        const FIndex3i& Tri = TriElements[I];
        if (TriangleID < 0 || !ParentMesh->IsTriangle(TriangleID)) return;
        if (!IsElement(Tri.A) || !IsElement(Tri.B) || !IsElement(Tri.C) || Tri.A == Tri.B || Tri.B == Tri.C || Tri.C == Tri.A) return;
        if (IsSetTriangle(TriangleID))
        {
            bOrderMatters.store(true, std::memory_order_relaxed);
            return;
        }
        const FIndex3i& MeshTri = ParentMesh->GetTriangleRef(TriangleID);
        for (int32_t J = 0; J < 3; ++J)
        {
            int32_t Expected = InvalidID;
            std::atomic_ref<int32_t> Parent(Claimed[size_t(Tri[J])]);
            if (!Parent.compare_exchange_strong(Expected, MeshTri[J], std::memory_order_relaxed) && Expected != MeshTri[J])
            {
                bOrderMatters.store(true, std::memory_order_relaxed);
                return;
            }
        }
        Accepted[I] = 1;
    });
    if (bOrderMatters.load())
    {
        int32_t Set = 0;
        for (size_t I = 0; I < Count; ++I)
        {
            Set += TriangleIDs[I] >= 0 && SetTriangle(TriangleIDs[I], TriElements[I], true) == EMeshResult::Ok ? 1 : 0;
        }
        return Set;
    }
    // No refusal depends on order: a triangle is refused for itself alone, so all the others can be set.
    ElementTriangles.resize(std::max(ElementTriangles.size(), size_t(ParentMesh->MaxTriangleID()) * 3), InvalidID);
    std::vector<uint32_t> Uses(size_t(MaxElement), 0);
    ParallelRange(Count, [&](size_t I) {
        if (!Accepted[I]) return;
        const FIndex3i& Tri = TriElements[I];
        const size_t Base = size_t(TriangleIDs[I]) * 3;
        for (int32_t J = 0; J < 3; ++J)
        {
            std::atomic_ref<uint32_t>(Uses[size_t(Tri[J])]).fetch_add(1, std::memory_order_relaxed);
            ElementTriangles[Base + size_t(J)] = Tri[J];
        }
    });
    for (int32_t ElementID = 0; ElementID < MaxElement; ++ElementID)
    {
        if (Uses[size_t(ElementID)] != 0)
        {
            ElementsRefCounts.Increment(ElementID, Uses[size_t(ElementID)]);
            ParentVertices[size_t(ElementID)] = Claimed[size_t(ElementID)];
        }
    }
    return int32_t(std::count(Accepted.begin(), Accepted.end(), uint8_t(1)));
}

#define QELMARK_OVERLAY_BULK(RealType, ElementSize)                                                                                    \
    template int32_t TDynamicMeshOverlay<RealType, ElementSize>::AppendElements(const void*, int32_t);                             \
    template int32_t TDynamicMeshOverlay<RealType, ElementSize>::SetTriangles(const std::vector<int32_t>&, const std::vector<FIndex3i>&);
QELMARK_OVERLAY_BULK(float, 2)
QELMARK_OVERLAY_BULK(float, 3)
QELMARK_OVERLAY_BULK(float, 4)
#undef QELMARK_OVERLAY_BULK
} // namespace UE::Geometry
