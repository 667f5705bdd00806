#include "Sculpting/SculptTouchedNormals.h"

#include "Async/ParallelFor.h"
#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "Math/VectorUtil.h"

using namespace UE::Geometry;

namespace
{
constexpr int32 ParallelBatch = 256;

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
    GatherCorners(Mesh, Triangles, CornersOut);
    GrowTo(TriangleSlot, Mesh.MaxTriangleID());
    GrowTo(TriangleStamp, Mesh.MaxTriangleID());
    Shapes.resize(Triangles.size());
    // The triangles are distinct, so each slot and stamp has one writer.
    ParallelFor("SculptTriangleShapes", int32(Triangles.size()), ParallelBatch, [&](int32 Index) {
        const int32 TriangleID = Triangles[size_t(Index)];
        Shapes[size_t(Index)] = ShapeOf(Mesh, TriangleID);
        TriangleSlot[size_t(TriangleID)] = Index;
        TriangleStamp[size_t(TriangleID)] = Stamp;
    });
    if (Mesh.HasVertexNormals())
        UpdateVertexNormals(Mesh, CornersOut);
    if (Mesh.HasAttributes() && Mesh.Attributes()->PrimaryNormals())
        UpdateOverlayNormals(Mesh, Triangles);
}

void FSculptTouchedNormals::GatherCorners(const FDynamicMesh3& Mesh, const std::vector<int32>& Triangles, std::vector<int32>& CornersOut)
{
    // A vertex's normal depends on its triangles, so every corner of a touched triangle is redone.
    CornersOut.clear();
    GrowTo(VertexStamp, Mesh.MaxVertexID());
    for (int32 TriangleID : Triangles)
    {
        const FIndex3i Tri = Mesh.GetTriangle(TriangleID);
        for (int32 K = 0; K < 3; ++K)
        {
            if (VertexStamp[size_t(Tri[K])] != Stamp)
            {
                VertexStamp[size_t(Tri[K])] = Stamp;
                CornersOut.push_back(Tri[K]);
            }
        }
    }
}

void FSculptTouchedNormals::UpdateVertexNormals(FDynamicMesh3& Mesh, const std::vector<int32>& Corners)
{
    Normals.resize(Corners.size());
    ParallelFor("SculptNormals", int32(Corners.size()), ParallelBatch, [&](int32 Index) {
        const int32 VertexID = Corners[size_t(Index)];
        FVector3d Sum = FVector3d::Zero();
        Mesh.EnumerateVertexTriangles(VertexID, [&](int32 TriangleID) {
            Sum += Contribution(Mesh, TriangleID, Mesh.GetTriangle(TriangleID).IndexOf(VertexID));
        });
        Normals[size_t(Index)] = FVector3f(Normalized(Sum));
    });
    for (size_t Index = 0; Index < Corners.size(); ++Index)
        Mesh.SetVertexNormal(Corners[Index], Normals[Index]);
}

void FSculptTouchedNormals::UpdateOverlayNormals(FDynamicMesh3& Mesh, const std::vector<int32>& Triangles)
{
    FDynamicMeshNormalOverlay* Overlay = Mesh.Attributes()->PrimaryNormals();
    Elements.clear();
    GrowTo(ElementStamp, Overlay->MaxElementID());
    for (int32 TriangleID : Triangles)
    {
        if (!Overlay->IsSetTriangle(TriangleID))
            continue;
        const FIndex3i Tri = Overlay->GetTriangle(TriangleID);
        for (int32 K = 0; K < 3; ++K)
        {
            if (Tri[K] >= 0 && ElementStamp[size_t(Tri[K])] != Stamp)
            {
                ElementStamp[size_t(Tri[K])] = Stamp;
                Elements.push_back(Tri[K]);
            }
        }
    }
    Normals.resize(Elements.size());
    ParallelFor("SculptOverlayNormals", int32(Elements.size()), ParallelBatch, [&](int32 Index) {
        const int32 ElementID = Elements[size_t(Index)];
        const int32 Parent = Overlay->GetParentVertex(ElementID);
        FVector3d Sum = FVector3d::Zero();
        if (Parent >= 0 && Mesh.IsVertex(Parent))
        {
            Mesh.EnumerateVertexTriangles(Parent, [&](int32 TriangleID) {
                if (Overlay->GetElementIDAtVertex(TriangleID, Parent) == ElementID)
                    Sum += Contribution(Mesh, TriangleID, Mesh.GetTriangle(TriangleID).IndexOf(Parent));
            });
            Sum = Normalized(Sum);
        }
        Normals[size_t(Index)] = FVector3f(Sum);
    });
    for (size_t Index = 0; Index < Elements.size(); ++Index)
        Overlay->SetElement(Elements[Index], &Normals[Index].X);
}
