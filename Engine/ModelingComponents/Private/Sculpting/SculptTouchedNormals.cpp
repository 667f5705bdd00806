// FSculptTouchedNormals: the touched triangles' shapes first, in parallel, each triangle claiming its
// corners and overlay elements on the way; then the touched corners and elements, each listed once in
// the triangles' order (at the first corner that claimed it), in parallel runs; then every listed
// normal's sum, in parallel batches. Each corner writes only its own normals, so the batches need no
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
    FVector3d A, B, C;
    Mesh.GetTriVertices(TriangleID, A, B, C);
    Shape.Normal = VectorUtil::NormalArea(A, B, C, Shape.Area);
    for (int32 K = 0; K < 3; ++K)
        Shape.Angles[K] = Mesh.GetTriInternalAngleR(TriangleID, K);
    return Shape;
}

FVector3d FSculptTouchedNormals::Contribution(const FDynamicMesh3& Mesh, int32 TriangleID, int32 Corner) const
{
    if (size_t(TriangleID) < TriangleStamp.size() && TriangleStamp[size_t(TriangleID)] == Stamp)
    {
        const FTriangleShape& Shape = Shapes[size_t(TriangleSlot[size_t(TriangleID)])];
        return Shape.Normal * (Shape.Area * Shape.Angles[Corner]);
    }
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
    GrowTo(TriangleSlot, Mesh.MaxTriangleID());
    GrowTo(TriangleStamp, Mesh.MaxTriangleID());
    SeenCorners.Begin(Mesh.MaxVertexID());
    if (Overlay)
        SeenElements.Begin(Overlay->MaxElementID());
    Shapes.resize(Triangles.size());
    // The triangles are distinct, so each slot and stamp has one writer. Corner K of the triangle at
    // Index claims its vertex and its element at slot 3 * Index + K.
    ParallelFor("SculptTriangleShapes", int32(Triangles.size()), ParallelBatch, [&](int32 Index) {
        const int32 TriangleID = Triangles[size_t(Index)];
        Shapes[size_t(Index)] = ShapeOf(Mesh, TriangleID);
        TriangleSlot[size_t(TriangleID)] = Index;
        TriangleStamp[size_t(TriangleID)] = Stamp;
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
    GatherCorners(Mesh, Triangles, CornersOut);
    Elements.clear();
    if (Overlay)
        GatherElements(*Overlay, Triangles);
    if (!Mesh.HasVertexNormals() && Elements.empty())
        return;
    // With no vertex normals to sum, a walk per element does the least; with both, one per corner.
    if (Mesh.HasVertexNormals())
        SumAtCorners(Mesh, Overlay, CornersOut);
    else
        SumAtElements(Mesh, *Overlay);
    WriteNormals(Mesh, Overlay, CornersOut);
}

void FSculptTouchedNormals::GatherCorners(const FDynamicMesh3& Mesh, const std::vector<int32>& Triangles, std::vector<int32>& CornersOut)
{
    // A vertex's normal depends on its triangles, so every corner of a touched triangle is redone.
    CornersOut.clear();
    ParallelAppendInOrder(int32(Triangles.size()), CornersOut, [&](int32 Index, const auto& Push) {
        const FIndex3i Tri = Mesh.GetTriangle(Triangles[size_t(Index)]);
        for (int32 K = 0; K < 3; ++K)
            if (SeenCorners.IsFirst(Tri[K], CornerSlot(Index, K)))
                Push(Tri[K]);
    });
}

void FSculptTouchedNormals::GatherElements(const FDynamicMeshNormalOverlay& Overlay, const std::vector<int32>& Triangles)
{
    ParallelAppendInOrder(int32(Triangles.size()), Elements, [&](int32 Index, const auto& Push) {
        const int32 TriangleID = Triangles[size_t(Index)];
        if (!Overlay.IsSetTriangle(TriangleID))
            return;
        const FIndex3i Tri = Overlay.GetTriangle(TriangleID);
        for (int32 K = 0; K < 3; ++K)
            if (Tri[K] >= 0 && SeenElements.IsFirst(Tri[K], CornerSlot(Index, K)))
                Push(Tri[K]);
    });
    GrowTo(ElementSlot, Overlay.MaxElementID());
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

void FSculptTouchedNormals::SumAtElements(const FDynamicMesh3& Mesh, const FDynamicMeshNormalOverlay& Overlay)
{
    ElementNormals.resize(Elements.size());
    ElementReached.assign(Elements.size(), 1);
    ParallelFor("SculptOverlayNormals", int32(Elements.size()), ParallelBatch, [&](int32 Index) {
        ElementNormals[size_t(Index)] = ElementNormal(Mesh, Overlay, Elements[size_t(Index)]);
    });
}

FVector3f FSculptTouchedNormals::ElementNormal(const FDynamicMesh3& Mesh, const FDynamicMeshNormalOverlay& Overlay, int32 ElementID) const
{
    const int32 Parent = Overlay.GetParentVertex(ElementID);
    FVector3d Sum = FVector3d::Zero();
    if (Parent >= 0 && Mesh.IsVertex(Parent))
    {
        Mesh.EnumerateVertexTriangles(Parent, [&](int32 TriangleID) {
            if (Overlay.GetElementIDAtVertex(TriangleID, Parent) == ElementID)
                Sum += Contribution(Mesh, TriangleID, Mesh.GetTriangle(TriangleID).IndexOf(Parent));
        });
        Sum = Normalized(Sum);
    }
    return FVector3f(Sum);
}

void FSculptTouchedNormals::WriteNormals(FDynamicMesh3& Mesh, FDynamicMeshNormalOverlay* Overlay, const std::vector<int32>& Corners)
{
    if (Mesh.HasVertexNormals())
        for (size_t Index = 0; Index < Corners.size(); ++Index)
            Mesh.SetVertexNormal(Corners[Index], Normals[Index]);
    // Each element is written by one worker, and nothing here reads another's normal.
    ParallelFor("SculptWriteElements", int32(Elements.size()), ParallelBatch, [&](int32 Index) {
        if (!ElementReached[size_t(Index)])
            ElementNormals[size_t(Index)] = ElementNormal(Mesh, *Overlay, Elements[size_t(Index)]);
        Overlay->SetElement(Elements[size_t(Index)], &ElementNormals[size_t(Index)].X);
    });
}
