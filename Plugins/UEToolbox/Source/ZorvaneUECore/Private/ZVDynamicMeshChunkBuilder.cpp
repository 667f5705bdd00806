#include "ZVDynamicMeshChunkBuilder.h"

#include "DynamicMesh/DynamicMeshEditor.h"

using namespace UE::Geometry;

namespace
{
FIndex3i ToIndex(const ZV::Index3i& Index)
{
    return FIndex3i(Index.a, Index.b, Index.c);
}
}

FZVDynamicMeshChunkBuilder::FZVDynamicMeshChunkBuilder(bool bInWithUVs, bool bInWithMaterialIDs)
    : Mesh(std::make_unique<FDynamicMesh3>()), bWithUVs(bInWithUVs), bWithMaterialIDs(bInWithMaterialIDs)
{
    PrepareMesh();
}

void FZVDynamicMeshChunkBuilder::PrepareMesh()
{
    Mesh->Clear();
    Mesh->EnableTriangleGroups(0);
    Mesh->EnableAttributes();
    FDynamicMeshAttributeSet* Attributes = Mesh->Attributes();
    Attributes->EnablePrimaryColors();
    if (bWithMaterialIDs)
    {
        Attributes->EnableMaterialID();
    }
    Colors = Attributes->PrimaryColors();
    Normals = Attributes->PrimaryNormals();
    UVs = bWithUVs ? Attributes->PrimaryUV() : nullptr;
    MaterialIDs = bWithMaterialIDs ? Attributes->GetMaterialID() : nullptr;
}

void FZVDynamicMeshChunkBuilder::Reset()
{
    PrepareMesh();
}

int32_t FZVDynamicMeshChunkBuilder::AppendVertex(const ZV::Vector3d& Position)
{
    return Mesh->AppendVertex(FVector3d(Position.x, Position.y, Position.z));
}

int32_t FZVDynamicMeshChunkBuilder::AppendTriangle(const ZV::Index3i& Vertices, int32_t GroupID)
{
    return Mesh->AppendTriangle(ToIndex(Vertices), GroupID);
}

void FZVDynamicMeshChunkBuilder::SetTriangleMaterialID(int32_t Triangle, int32_t MaterialID)
{
    if (MaterialIDs && Mesh->IsTriangle(Triangle))
    {
        MaterialIDs->SetValue(Triangle, MaterialID);
    }
}

int32_t FZVDynamicMeshChunkBuilder::AppendColor(const ZV::Vector4f& Color, bool)
{
    return Colors ? Colors->AppendElement(FVector4f(Color.x, Color.y, Color.z, Color.w)) : -1;
}

void FZVDynamicMeshChunkBuilder::SetTriangleColors(int32_t Triangle, const ZV::Index3i& Elements)
{
    if (Colors)
    {
        Colors->SetTriangle(Triangle, ToIndex(Elements));
    }
}

int32_t FZVDynamicMeshChunkBuilder::AppendNormal(const ZV::Vector3f& Normal)
{
    return Normals ? Normals->AppendElement(FVector3f(Normal.x, Normal.y, Normal.z)) : -1;
}

void FZVDynamicMeshChunkBuilder::SetTriangleNormals(int32_t Triangle, const ZV::Index3i& Elements)
{
    if (Normals)
    {
        Normals->SetTriangle(Triangle, ToIndex(Elements));
    }
}

int32_t FZVDynamicMeshChunkBuilder::AppendUV(const ZV::Vector2f& UV)
{
    return UVs ? UVs->AppendElement(FVector2f(UV.x, UV.y)) : -1;
}

void FZVDynamicMeshChunkBuilder::SetTriangleUVs(int32_t Triangle, const ZV::Index3i& Elements)
{
    if (UVs)
    {
        UVs->SetTriangle(Triangle, ToIndex(Elements));
    }
}

std::unique_ptr<ZV::IModelGridChunkMeshBuilder> FZVDynamicMeshChunkBuilderFactory::CreateBuilder()
{
    return std::make_unique<FZVDynamicMeshChunkBuilder>(bWithUVs, bWithMaterialIDs);
}

void FZVAppendChunkMeshVisitor::VisitChunkMesh(ZV::IModelGridChunkMeshBuilder& Builder)
{
    const auto* ChunkBuilder = dynamic_cast<const FZVDynamicMeshChunkBuilder*>(&Builder);
    if (!ChunkBuilder)
    {
        return;
    }
    Mappings.Reset();
    FDynamicMeshEditor(&Target).AppendMesh(&ChunkBuilder->GetMesh(), Mappings);
}
