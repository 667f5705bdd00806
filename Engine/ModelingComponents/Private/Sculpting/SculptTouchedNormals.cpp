// FSculptTouchedNormals: the touched triangles' shapes first, in parallel, each triangle claiming its
// corners and overlay elements on the way; then the touched corners and elements, each listed once in
// the triangles' order (at the first corner that claimed it), in parallel runs, which also sum and
// write each element when there are no vertex normals; with vertex normals, every corner's sums then
// follow in parallel batches. Each corner or element writes only its own normals, so nothing needs
// locks and the result does not depend on the threads.
#include "Sculpting/SculptTouchedNormals.h"

#include "Async/ParallelFor.h"
#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "Math/VectorUtil.h"
#include "SculptOrderedAppend.h"

using namespace UE::Geometry;

namespace
{
constexpr int32 ParallelBatch = 256;

uint64 CornerSlot(int32 TriangleIndex, int32 Corner)
{
    return 3 * uint64(TriangleIndex) + uint64(Corner);
}

template <typename T> void GrowTo(std::vector<T>& Values, int32 MaxID)
{
    if (Values.size() < size_t(MaxID))
        Values.resize(size_t(MaxID) * 5 / 4 + 16, T());
}
} // namespace

FSculptTouchedNormals::FTriangleShape FSculptTouchedNormals::ShapeOf(const FDynamicMesh3& Mesh, int32 TriangleID)
{
    FTriangleShape Shape;
    FVector3d V[3];
    Mesh.GetTriVertices(TriangleID, V[0], V[1], V[2]);
    double Area = 0.0;
    const FVector3d Normal = VectorUtil::NormalArea(V[0], V[1], V[2], Area);
    // Each corner's angle as the mesh works it out (the angle between the edges to the next and the
    // previous corner), from the corners fetched once. An edge negated and its length are the same
    // bits from either end, so each edge and length is worked out once for the two corners on it.
    const FVector3d Edges[3] = {V[1] - V[0], V[2] - V[1], V[0] - V[2]};
    const double Lengths[3] = {Edges[0].Size(), Edges[1].Size(), Edges[2].Size()};
    for (int32 K = 0; K < 3; ++K)
    {
        const int32 Previous = (K + 2) % 3;
        const double Denominator = Lengths[K] * Lengths[Previous];
        const double Angle = Denominator <= 0.0 ? 0.0 : TMathUtil<double>::ACos((Edges[K] | -Edges[Previous]) / Denominator);
        Shape.Weighted[K] = Normal * (Area * Angle);
    }
    return Shape;
}

FVector3d FSculptTouchedNormals::Contribution(const FDynamicMesh3& Mesh, int32 TriangleID, int32 Corner) const
{
    if (size_t(TriangleID) < TriangleSlots.size() && TriangleSlots[size_t(TriangleID)].Stamp == Stamp)
        return Shapes[size_t(TriangleSlots[size_t(TriangleID)].Slot)].Weighted[Corner];
    // A triangle just outside the touched ones, met from a corner on the edge of the region.
    FVector3d A, B, C;
    Mesh.GetTriVertices(TriangleID, A, B, C);
    double Area = 0.0;
    const FVector3d Normal = VectorUtil::NormalArea(A, B, C, Area);
    return Normal * (Area * Mesh.GetTriInternalAngleR(TriangleID, Corner));
}

void FSculptTouchedNormals::Update(FDynamicMesh3& Mesh, const std::vector<int32>& Triangles, std::vector<int32>& CornersOut)
{
    ++Stamp;
    FDynamicMeshNormalOverlay* Overlay = Mesh.HasAttributes() ? Mesh.Attributes()->PrimaryNormals() : nullptr;
    GrowTo(TriangleSlots, Mesh.MaxTriangleID());
    SeenCorners.Begin(Mesh.MaxVertexID());
    if (Overlay)
        SeenElements.Begin(Overlay->MaxElementID());
    Shapes.resize(Triangles.size());
    // The triangles are distinct, so each slot and stamp has one writer. Corner K of the triangle at
    // Index claims its vertex and its element at slot 3 * Index + K.
    ParallelFor("SculptTriangleShapes", int32(Triangles.size()), ParallelBatch, [&](int32 Index) {
        const int32 TriangleID = Triangles[size_t(Index)];
        Shapes[size_t(Index)] = ShapeOf(Mesh, TriangleID);
        TriangleSlots[size_t(TriangleID)] = {Stamp, Index};
        const FIndex3i Tri = Mesh.GetTriangle(TriangleID);
        for (int32 K = 0; K < 3; ++K)
            SeenCorners.Claim(Tri[K], CornerSlot(Index, K));
        if (!Overlay || !Overlay->IsSetTriangle(TriangleID))
            return;
        const FIndex3i TriElements = Overlay->GetTriangle(TriangleID);
        for (int32 K = 0; K < 3; ++K)
            if (TriElements[K] >= 0)
                SeenElements.Claim(TriElements[K], CornerSlot(Index, K));
    });
    // With no vertex normals to sum, a walk per element does the least, and each element is summed
    // and written where the listing meets it first; with both, one walk per corner after the listing.
    const bool bSumAtCorners = Mesh.HasVertexNormals();
    ListCorners(Mesh, Overlay, Triangles, CornersOut, bSumAtCorners);
    if (bSumAtCorners)
    {
        SumAtCorners(Mesh, Overlay, CornersOut);
        WriteNormals(Mesh, Overlay, CornersOut);
    }
}

void FSculptTouchedNormals::ListCorners(const FDynamicMesh3& Mesh, FDynamicMeshNormalOverlay* Overlay, const std::vector<int32>& Triangles,
                                        std::vector<int32>& CornersOut, bool bListElements)
{
    // A vertex's normal depends on its triangles, so every corner of a touched triangle is redone.
    CornersOut.clear();
    Elements.clear();
    Lister.Append<2>(int32(Triangles.size()), {&CornersOut, &Elements}, {3, 3}, [&](int32 Index, const auto& Push) {
        const int32 TriangleID = Triangles[size_t(Index)];
        const FIndex3i Tri = Mesh.GetTriangle(TriangleID);
        for (int32 K = 0; K < 3; ++K)
            if (SeenCorners.IsFirst(Tri[K], CornerSlot(Index, K)))
                Push(0, Tri[K]);
        if (!Overlay || !Overlay->IsSetTriangle(TriangleID))
            return;
        const FIndex3i TriElements = Overlay->GetTriangle(TriangleID);
        for (int32 K = 0; K < 3; ++K)
        {
            const int32 ElementID = TriElements[K];
            if (ElementID < 0 || !SeenElements.IsFirst(ElementID, CornerSlot(Index, K)))
                continue;
            if (bListElements)
            {
                Push(1, ElementID);
                continue;
            }
            // An element's sum reads positions and triangles only, never another element, and the
            // element has this one writer.
            const FVector3f Normal = ElementNormal(Mesh, *Overlay, ElementID);
            Overlay->SetElement(ElementID, &Normal.X);
        }
    });
    // The corner pass finds a corner's elements by their place in Elements.
    if (!bListElements || !Overlay)
        return;
    GrowTo(ElementSlot, Overlay->MaxElementID());
    ParallelFor("SculptElementSlots", int32(Elements.size()), ParallelBatch,
                [&](int32 Index) { ElementSlot[size_t(Elements[size_t(Index)])] = Index; });
}

void FSculptTouchedNormals::SumAtCorners(const FDynamicMesh3& Mesh, const FDynamicMeshNormalOverlay* Overlay, const std::vector<int32>& Corners)
{
    // A corner's listed elements are summed apart as its triangles go by, in the same order a walk
    // per element would meet them. A vertex with more elements than fit is left to that walk.
    constexpr int32 MaxElementsAtCorner = 8;
    Normals.resize(Corners.size());
    ElementNormals.resize(Elements.size());
    ElementReached.assign(Elements.size(), 0);
    const bool bListedElements = !Elements.empty();
    ParallelFor("SculptNormals", int32(Corners.size()), ParallelBatch, [&](int32 Index) {
        const int32 VertexID = Corners[size_t(Index)];
        FVector3d Sum = FVector3d::Zero();
        int32 Slots[MaxElementsAtCorner];
        FVector3d Sums[MaxElementsAtCorner];
        int32 Count = 0;
        Mesh.EnumerateVertexTriangles(VertexID, [&](int32 TriangleID) {
            const int32 Corner = Mesh.GetTriangle(TriangleID).IndexOf(VertexID);
            const FVector3d Weighted = Contribution(Mesh, TriangleID, Corner);
            Sum += Weighted;
            if (!bListedElements || !Overlay->IsSetTriangle(TriangleID))
                return;
            const int32 ElementID = Overlay->GetTriangle(TriangleID)[Corner];
            if (ElementID < 0 || !SeenElements.WasMet(ElementID))
                return;
            const int32 Slot = ElementSlot[size_t(ElementID)];
            int32 At = 0;
            while (At < Count && Slots[At] != Slot)
                ++At;
            if (At == Count)
            {
                if (Count == MaxElementsAtCorner)
                    return;
                Slots[Count] = Slot;
                Sums[Count++] = FVector3d::Zero();
            }
            Sums[At] += Weighted;
        });
        Normals[size_t(Index)] = FVector3f(Normalized(Sum));
        for (int32 At = 0; At < Count; ++At)
        {
            ElementNormals[size_t(Slots[At])] = FVector3f(Normalized(Sums[At]));
            ElementReached[size_t(Slots[At])] = 1;
        }
    });
}

FVector3f FSculptTouchedNormals::ElementNormal(const FDynamicMesh3& Mesh, const FDynamicMeshNormalOverlay& Overlay, int32 ElementID) const
{
    const int32 Parent = Overlay.GetParentVertex(ElementID);
    FVector3d Sum = FVector3d::Zero();
    if (Parent >= 0 && Mesh.IsVertex(Parent))
    {
        Mesh.EnumerateVertexTriangles(Parent, [&](int32 TriangleID) {
            const int32 Corner = Mesh.GetTriangle(TriangleID).IndexOf(Parent);
            if (Overlay.IsSetTriangle(TriangleID) && Overlay.GetTriangle(TriangleID)[Corner] == ElementID)
                Sum += Contribution(Mesh, TriangleID, Corner);
        });
        Sum = Normalized(Sum);
    }
    return FVector3f(Sum);
}

void FSculptTouchedNormals::WriteNormals(FDynamicMesh3& Mesh, FDynamicMeshNormalOverlay* Overlay, const std::vector<int32>& Corners)
{
    for (size_t Index = 0; Index < Corners.size(); ++Index)
        Mesh.SetVertexNormal(Corners[Index], Normals[Index]);
    if (!Overlay)
        return;
    // Each element is written by one worker, and nothing here reads another's normal.
    ParallelFor("SculptWriteElements", int32(Elements.size()), ParallelBatch, [&](int32 Index) {
        if (!ElementReached[size_t(Index)])
            ElementNormals[size_t(Index)] = ElementNormal(Mesh, *Overlay, Elements[size_t(Index)]);
        Overlay->SetElement(Elements[size_t(Index)], &ElementNormals[size_t(Index)].X);
    });
}
