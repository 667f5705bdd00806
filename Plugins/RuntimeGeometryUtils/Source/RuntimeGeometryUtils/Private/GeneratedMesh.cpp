#include "GeneratedMesh.h"

#include "DynamicMesh/DynamicMeshEditor.h"
#include "DynamicMesh/MeshIndexMappings.h"
#include "DynamicMeshOBJReader.h"
#include "Logging/Log.h"
#include "MeshTransforms.h"
#include "UObject/Reflection.h"

using namespace UE::Geometry;

BEGIN_OBJECT_CLASS(UGeneratedMesh, "RuntimeGeometryUtils")
    CLASS_FLAGS(CLASS_Transient)
    OBJECT_FUNCTION(SetAppendTransform)
    OBJECT_FUNCTION(ClearAppendTransform)
    OBJECT_FUNCTION(AppendSphere)
    OBJECT_FUNCTION(ReadMeshFromFile)
    OBJECT_FUNCTION(ResetMesh)
END_OBJECT_CLASS()

UGeneratedMesh::UGeneratedMesh() : Mesh(std::make_unique<FDynamicMesh3>())
{
    ResetMesh();
}

UGeneratedMesh::~UGeneratedMesh() = default;

UGeneratedMesh* UGeneratedMesh::SetAppendTransform(const FTransform& Transform)
{
    AppendTransform = Transform;
    return this;
}

UGeneratedMesh* UGeneratedMesh::ClearAppendTransform()
{
    AppendTransform = FTransform::Identity;
    return this;
}

UGeneratedMesh* UGeneratedMesh::ResetMesh()
{
    Mesh->Clear();
    Mesh->EnableTriangleGroups(0);
    Mesh->EnableAttributes();
    AppendTransform = FTransform::Identity;
    return this;
}

bool UGeneratedMesh::ReadMeshFromFile(const FString& Path, bool bFlipOrientation)
{
    auto ReadMesh = std::make_unique<FDynamicMesh3>();
    if (!RTGUtils::ReadOBJMesh(Path, *ReadMesh, true, true, true, bFlipOrientation))
    {
        UE_LOG(LogTemp, Warning, "Error reading mesh file %s", Path.c_str());
        return false;
    }
    if (!ReadMesh->HasAttributes()) ReadMesh->EnableAttributes();
    Mesh = std::move(ReadMesh);
    AppendTransform = FTransform::Identity;
    return true;
}

void UGeneratedMesh::EditMeshInPlace(TFunctionRef<void(FDynamicMesh3&)> EditFunc)
{
    EditFunc(*Mesh);
}

void UGeneratedMesh::AppendMeshWithAppendTransform(FDynamicMesh3&& Primitive)
{
    MeshTransforms::ApplyTransform(Primitive, FTransformSRT3d(AppendTransform), false);
    FMeshIndexMappings UnusedMaps;
    FDynamicMeshEditor(Mesh.get()).AppendMesh(&Primitive, UnusedMaps);
}
