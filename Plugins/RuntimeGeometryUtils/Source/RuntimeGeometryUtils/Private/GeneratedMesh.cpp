// UGeneratedMesh's life, its spatial caches, loading and copying. The other operations live in
// GeneratedMeshPrimitives.cpp, GeneratedMeshEdits.cpp and GeneratedMeshQueries.cpp.
#include "GeneratedMesh.h"

#include "DynamicMesh/DynamicMeshEditor.h"
#include "DynamicMeshBaseActor.h"
#include "DynamicMesh/MeshIndexMappings.h"
#include "DynamicMeshOBJReader.h"
#include "Logging/Log.h"
#include "MeshTransforms.h"
#include "Spatial/DynamicMeshAABBTree3.h"
#include "Spatial/FastWindingTree.h"
#include "UObject/Reflection.h"

using namespace UE::Geometry;

IMPLEMENT_ENUM(EGeneratedMeshBooleanOperation, "RuntimeGeometryUtils", Union, Subtraction, Intersection)

BEGIN_OBJECT_CLASS(UGeneratedMesh, "RuntimeGeometryUtils")
    CLASS_FLAGS(CLASS_Transient)
    OBJECT_FUNCTION(SetAppendTransform)
    OBJECT_FUNCTION(ClearAppendTransform)
    OBJECT_FUNCTION(AppendAxisBox)
    OBJECT_FUNCTION(AppendBox)
    OBJECT_FUNCTION(AppendSphereBox)
    OBJECT_FUNCTION(AppendSphere)
    OBJECT_FUNCTION(AppendCylinder)
    OBJECT_FUNCTION(AppendCone)
    OBJECT_FUNCTION(AppendExtrusion)
    OBJECT_FUNCTION(AppendRevolvePolygon)
    OBJECT_FUNCTION(AppendTorus)
    OBJECT_FUNCTION(AppendTiled)
    OBJECT_FUNCTION(CutWithPlane)
    OBJECT_FUNCTION(Translate)
    OBJECT_FUNCTION(Rotate)
    OBJECT_FUNCTION(RotateQuat)
    OBJECT_FUNCTION(Scale)
    OBJECT_FUNCTION(ScaleUniform)
    OBJECT_FUNCTION(Transform)
    OBJECT_FUNCTION(RecomputeNormals)
    OBJECT_FUNCTION(SetToFaceNormals)
    OBJECT_FUNCTION(SetToVertexNormals)
    OBJECT_FUNCTION(SetToAngleThresholdNormals)
    OBJECT_FUNCTION(BooleanWith)
    OBJECT_FUNCTION(BooleanWithTransformed)
    OBJECT_FUNCTION(Mirror)
    OBJECT_FUNCTION(SimplifyMeshToTriCount)
    OBJECT_FUNCTION(SolidifyMesh)
    OBJECT_FUNCTION(ContainsPoint)
    OBJECT_FUNCTION(DistanceToPoint)
    OBJECT_FUNCTION(NearestPoint)
    OBJECT_FUNCTION(IntersectRay)
    OBJECT_FUNCTION(ReadMeshFromFile)
    OBJECT_FUNCTION(InitializeFrom)
    OBJECT_FUNCTION(MakeDuplicate)
    OBJECT_FUNCTION(ResetMesh)
END_OBJECT_CLASS()

UGeneratedMesh::UGeneratedMesh() : Mesh(std::make_unique<FDynamicMesh3>())
{
    // Gives the new mesh its triangle groups and attributes, the state the other operations start
    // from.
    ResetMesh();
}

UGeneratedMesh::~UGeneratedMesh()
{
    // The winding tree reads the AABB tree, which reads the mesh: release them in that order.
    FastWindingTree.reset();
    MeshAABBTree.reset();
    Mesh.reset();
}

UGeneratedMesh* UGeneratedMesh::SetAppendTransform(const FTransform& Transform)
{
    // Replaces the earlier transform and is not combined with it. It stays in force for all later
    // appends until it is set again or cleared. Returning this lets script calls be chained.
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
    // Clear drops the groups and attributes along with the geometry, so both have to be enabled
    // again.
    Mesh->EnableTriangleGroups(0);
    Mesh->EnableAttributes();
    AppendTransform = FTransform::Identity;
    InvalidateSpatialCaches();
    return this;
}

bool UGeneratedMesh::ReadMeshFromFile(const FString& Path, bool bFlipOrientation)
{
    // Read into a separate mesh, so a failed read leaves the current mesh, its trees and the
    // append transform as they were.
    auto ReadMesh = std::make_unique<FDynamicMesh3>();
    if (!RTGUtils::ReadOBJMesh(Path, *ReadMesh, true, true, true, bFlipOrientation))
    {
        UE_LOG(LogTemp, Warning, "Error reading mesh file %s", Path.c_str());
        return false;
    }
    if (!ReadMesh->HasAttributes())
        ReadMesh->EnableAttributes();
    // Must come before the move: the trees hold a raw pointer to the old mesh, which the
    // assignment destroys.
    InvalidateSpatialCaches();
    Mesh = std::move(ReadMesh);
    AppendTransform = FTransform::Identity;
    return true;
}

UGeneratedMesh* UGeneratedMesh::InitializeFrom(ADynamicMeshBaseActor* MeshActor)
{
    if (!MeshActor)
        return this;
    // The mesh object stays and only its contents are replaced, but trees built over the old
    // contents would still answer for them.
    InvalidateSpatialCaches();
    *Mesh = MeshActor->GetCurrentMesh();
    AppendTransform = FTransform::Identity;
    return this;
}

UGeneratedMesh* UGeneratedMesh::MakeDuplicate(UGeneratedMesh* Source)
{
    // Fills this object from Source and returns this; no new object is made. Copying from itself
    // is a no-op that also keeps the caches. Unlike InitializeFrom, the append transform is left
    // alone.
    if (!Source || Source == this)
        return this;
    InvalidateSpatialCaches();
    *Mesh = Source->GetMesh();
    return this;
}

void UGeneratedMesh::EditMeshInPlace(TFunctionRef<void(FDynamicMesh3&)> EditFunc)
{
    // The caches are dropped after the edit and not before, so a tree that EditFunc itself caused
    // to be built does not outlive the change.
    EditFunc(*Mesh);
    InvalidateSpatialCaches();
}

FDynamicMeshAABBTree3& UGeneratedMesh::GetAABBTree()
{
    // Built on first use and kept until the next invalidation, so a returned reference must not be
    // held across an edit.
    if (!MeshAABBTree)
        MeshAABBTree = std::make_unique<FDynamicMeshAABBTree3>(Mesh.get(), true);
    return *MeshAABBTree;
}

FFastWindingTree& UGeneratedMesh::GetFastWindingTree()
{
    // Asks for the AABB tree through its getter, which builds that one first if needed. The
    // winding tree keeps a pointer to it, so neither may be used once the caches are dropped.
    if (!FastWindingTree)
        FastWindingTree = std::make_unique<FFastWindingTree>(&GetAABBTree(), true);
    return *FastWindingTree;
}

void UGeneratedMesh::InvalidateSpatialCaches()
{
    MeshAABBTree.reset();
    FastWindingTree.reset();
}

void UGeneratedMesh::AppendMeshWithAppendTransform(FDynamicMesh3&& Primitive)
{
    // Only the incoming primitive is moved, in place, which is why it is taken as an rvalue;
    // geometry already in the mesh stays where it is. AppendTransform is kept for the next append.
    MeshTransforms::ApplyTransform(Primitive, FTransformSRT3d(AppendTransform), false);
    FMeshIndexMappings UnusedMaps;
    FDynamicMeshEditor(Mesh.get()).AppendMesh(&Primitive, UnusedMaps);
    InvalidateSpatialCaches();
}
