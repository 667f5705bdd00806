#include "Generators/MeshShapeGenerator.h"

#include "DynamicMesh/DynamicMesh3.h"
#include "DynamicMesh/DynamicMeshAttributeSet.h"

namespace UE::Geometry
{
void FMeshShapeGenerator::SetBufferSizes(int32_t NumVertices, int32_t NumTriangles, int32_t NumUVs, int32_t NumNormals)
{
    Vertices.assign(size_t(NumVertices), FVector3d::Zero());
    UVs.assign(size_t(std::max(NumUVs, 0)), FVector2f(0, 0));
    UVParentVertex.assign(size_t(std::max(NumUVs, 0)), -1);
    Normals.assign(size_t(std::max(NumNormals, 0)), FVector3f(0, 0, 1));
    NormalParentVertex.assign(size_t(std::max(NumNormals, 0)), -1);
    Triangles.assign(size_t(NumTriangles), FIndex3i::Zero());
    TriangleUVs.assign(NumUVs > 0 ? size_t(NumTriangles) : 0, FIndex3i::Invalid());
    TriangleNormals.assign(NumNormals > 0 ? size_t(NumTriangles) : 0, FIndex3i::Invalid());
    TrianglePolygroupIDs.assign(size_t(NumTriangles), 0);
}

void FMeshShapeGenerator::SetTriangle(int32_t Index, const FIndex3i& Triangle)
{
    Triangles[size_t(Index)] = bReverseOrientation ? FIndex3i(Triangle.A, Triangle.C, Triangle.B) : Triangle;
}

void FMeshShapeGenerator::SetTriangleUVs(int32_t Index, const FIndex3i& Elements)
{
    TriangleUVs[size_t(Index)] = bReverseOrientation ? FIndex3i(Elements.A, Elements.C, Elements.B) : Elements;
}

void FMeshShapeGenerator::SetTriangleNormals(int32_t Index, const FIndex3i& Elements)
{
    TriangleNormals[size_t(Index)] = bReverseOrientation ? FIndex3i(Elements.A, Elements.C, Elements.B) : Elements;
}

int32_t FMeshShapeGenerator::AppendVertex(const FVector3d& Position)
{
    Vertices.push_back(Position);
    return int32_t(Vertices.size()) - 1;
}

int32_t FMeshShapeGenerator::AppendUV(const FVector2f& UV, int32_t ParentVertex)
{
    UVs.push_back(UV);
    UVParentVertex.push_back(ParentVertex);
    return int32_t(UVs.size()) - 1;
}

int32_t FMeshShapeGenerator::AppendNormal(const FVector3f& Normal, int32_t ParentVertex)
{
    Normals.push_back(Normal);
    NormalParentVertex.push_back(ParentVertex);
    return int32_t(Normals.size()) - 1;
}

int32_t FMeshShapeGenerator::AppendTriangle(const FIndex3i& Triangle, const FIndex3i& UVElements, const FIndex3i& NormalElements, int32_t PolygroupID)
{
    const int32_t Index = int32_t(Triangles.size());
    Triangles.emplace_back();
    TriangleUVs.emplace_back();
    TriangleNormals.emplace_back();
    TrianglePolygroupIDs.push_back(PolygroupID);
    SetTriangle(Index, Triangle);
    SetTriangleUVs(Index, UVElements);
    SetTriangleNormals(Index, NormalElements);
    return Index;
}

void FMeshShapeGenerator::FinishOrientation()
{
    if (!bReverseOrientation) return;
    for (FVector3f& N : Normals) N = -N;
}

void FDynamicMesh3::Copy(const FMeshShapeGenerator* Generator)
{
    Clear();
    if (!Generator) return;
    EnableTriangleGroups(0);
    EnableAttributes();
    ReserveVertices(int32_t(Generator->Vertices.size()));
    ReserveTriangles(int32_t(Generator->Triangles.size()));
    for (const FVector3d& P : Generator->Vertices) AppendVertex(P);

    FDynamicMeshUVOverlay* UVOverlay = AttributeSet->PrimaryUV();
    FDynamicMeshNormalOverlay* NormalOverlay = AttributeSet->PrimaryNormals();
    for (const FVector2f& UV : Generator->UVs) UVOverlay->AppendElement(UV);
    for (const FVector3f& N : Generator->Normals) NormalOverlay->AppendElement(N);

    for (size_t I = 0; I < Generator->Triangles.size(); ++I)
    {
        const int32_t Group = I < Generator->TrianglePolygroupIDs.size() ? Generator->TrianglePolygroupIDs[I] : 0;
        const int32_t Tid = AppendTriangle(Generator->Triangles[I], Group);
        // A generator that emits a non-manifold or duplicate triangle loses that triangle, never the mesh.
        if (Tid < 0) continue;
        if (I < Generator->TriangleUVs.size() && Generator->TriangleUVs[I].A >= 0) UVOverlay->SetTriangle(Tid, Generator->TriangleUVs[I]);
        if (I < Generator->TriangleNormals.size() && Generator->TriangleNormals[I].A >= 0)
        {
            NormalOverlay->SetTriangle(Tid, Generator->TriangleNormals[I]);
        }
    }
}
} // namespace UE::Geometry
