// UGeneratedMesh's whole-mesh processing: booleans with other generated meshes, mirror, simplification
// and solidification. Each works on the engine's geometry operations and replaces the mesh only with a
// finished result; a failure keeps the mesh and says why in the log.
#include "GeneratedMesh.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "DynamicMesh/MeshNormals.h"
#include "Logging/Log.h"
#include "MeshTransforms.h"
#include "Operations/Boolean/MeshBoolean.h"
#include "Operations/MeshPlaneCut.h"
#include "Operations/Mirror/MeshMirror.h"
#include "Operations/Simplify/QEMSimplification.h"
#include "Operations/Solidify/VolumetricSolidify.h"
#include "Spatial/DynamicMeshAABBTree3.h"
#include "Spatial/FastWindingTree.h"

#include <algorithm>

using namespace UE::Geometry;

namespace
{
// Voxel counts outside this range are either meaningless or would take minutes and gigabytes.
constexpr int32 MinVoxelResolution = 4;
constexpr int32 MaxVoxelResolution = 1024;

// Union is also the answer for a value not listed here. Difference depends on operand order: the
// mesh passed first to FMeshBoolean is the one that keeps its volume outside the second.
EMeshBooleanOperation ToMeshBooleanOperation(EGeneratedMeshBooleanOperation Operation)
{
    switch (Operation)
    {
    case EGeneratedMeshBooleanOperation::Subtraction: return EMeshBooleanOperation::Difference;
    case EGeneratedMeshBooleanOperation::Intersection: return EMeshBooleanOperation::Intersect;
    default: return EMeshBooleanOperation::Union;
    }
}
}

UGeneratedMesh* UGeneratedMesh::BooleanWith(UGeneratedMesh* OtherMesh, EGeneratedMeshBooleanOperation Operation)
{
    return BooleanWithTransformed(OtherMesh, FTransform::Identity, Operation);
}

UGeneratedMesh* UGeneratedMesh::BooleanWithTransformed(UGeneratedMesh* OtherMesh, const FTransform& Transform,
                                                       EGeneratedMeshBooleanOperation Operation)
{
    if (!OtherMesh)
        return this;
    // A copy of the other operand is needed when it moves, and when it is this mesh itself.
    FDynamicMesh3 MovedOther;
    const FDynamicMesh3* Second = &OtherMesh->GetMesh();
    // Equals compares with a tolerance, so a transform that is very nearly identity uses the other
    // mesh directly, without a copy.
    if (!Transform.Equals(FTransform::Identity) || OtherMesh == this)
    {
        MovedOther = OtherMesh->GetMesh();
        MeshTransforms::ApplyTransform(MovedOther, FTransformSRT3d(Transform), false);
        Second = &MovedOther;
    }
    // The boolean writes to a separate mesh, so its operands stay intact while it runs and a
    // failure has nothing to undo.
    FDynamicMesh3 Result;
    FMeshBoolean Boolean(Mesh.get(), Second, &Result, ToMeshBooleanOperation(Operation));
    const FMeshBooleanResult Outcome = Boolean.Compute();
    if (!Outcome.Succeeded())
    {
        // The mesh stays as it was: a failed boolean has no result worth showing.
        UE_LOG(LogTemp, Warning, "UGeneratedMesh: the boolean failed and the mesh is unchanged: %s", Outcome.Message.c_str());
        return this;
    }
    InvalidateSpatialCaches();
    *Mesh = std::move(Result);
    return this;
}

UGeneratedMesh* UGeneratedMesh::Mirror(FVector Origin, FVector Normal, bool bApplyPlaneCut)
{
    // A normal no longer than 1e-4 is passed on unnormalized.
    if (Normal.SizeSquared() > 1e-8)
        Normal = Normal.GetSafeNormal();
    // Removes what lies on the normal's side first, so that the reflected copy takes its place
    // instead of overlapping it. The opening is not filled, because the two halves are joined
    // along it.
    if (bApplyPlaneCut)
    {
        FMeshPlaneCut Cut(Mesh.get(), Origin, Normal);
        Cut.Cut();
    }
    FMeshMirror Mirror(Mesh.get(), Origin, Normal);
    // Vertices within the tolerance of the plane are shared by both halves, so the result has no
    // seam there.
    Mirror.bWeldAlongPlane = true;
    Mirror.PlaneTolerance = double(1e-5f);
    const FMeshMirrorResult Outcome = Mirror.MirrorAndAppend();
    if (!Outcome.IsOk())
        UE_LOG(LogTemp, Warning, "UGeneratedMesh: the mirror plane is not usable; the mesh is not mirrored");
    // Needed even when mirroring failed, because the plane cut may already have changed the mesh.
    InvalidateSpatialCaches();
    return this;
}

UGeneratedMesh* UGeneratedMesh::SimplifyMeshToTriCount(int32 TargetTriangleCount, bool bDiscardAttributes)
{
    const int32 Target = std::max(TargetTriangleCount, 1);
    // Attributes go before simplification so that their seams cannot hold edges in place; the
    // block near the end builds new ones.
    if (bDiscardAttributes)
        Mesh->DiscardAttributes();
    if (!Mesh->HasTriangleGroups())
        Mesh->EnableTriangleGroups(0);
    // A mesh already at or below the target skips the simplifier, but the steps around it still
    // run: groups are enabled, and with bDiscardAttributes the old attributes are replaced.
    if (Target < Mesh->TriangleCount())
    {
        FQEMSimplification Simplifier(Mesh.get());
        Simplifier.Options.MinNormalDot = 1e-5;
        // Lets edges between groups or materials collapse too, so such borders may shift.
        Simplifier.Options.bPreserveGroupBoundaries = false;
        Simplifier.Options.bPreserveMaterialBoundaries = false;
        const FQEMSimplificationResult Outcome = Simplifier.SimplifyToTriangleCount(Target);
        if (!Outcome.IsOk())
            UE_LOG(LogTemp, Warning, "UGeneratedMesh: the mesh could not be simplified and is unchanged");
    }
    // Starts again with one normal per vertex, computed from the simplified triangles. Other
    // layers, such as UVs, do not get their old values back.
    if (bDiscardAttributes)
    {
        Mesh->EnableAttributes();
        FMeshNormals::InitializeOverlayToPerVertexNormals(Mesh->Attributes()->PrimaryNormals(), false);
    }
    InvalidateSpatialCaches();
    return this;
}

UGeneratedMesh* UGeneratedMesh::SolidifyMesh(int32 VoxelResolution, float WindingThreshold)
{
    const int32 Resolution = std::clamp(VoxelResolution, MinVoxelResolution, MaxVoxelResolution);
    if (Resolution != VoxelResolution)
        UE_LOG(LogTemp, Warning, "UGeneratedMesh: voxel resolution %d is outside %d..%d; solidifying at %d", VoxelResolution,
               MinVoxelResolution, MaxVoxelResolution, Resolution);
    // Without triangles there is no surface to measure or to build trees from.
    if (Mesh->TriangleCount() == 0)
        return this;
    // Both trees belong to this object and describe the current mesh. The solidifier holds
    // pointers to them, so the caches must not be invalidated until Generate has finished.
    FDynamicMeshAABBTree3& Spatial = GetAABBTree();
    FFastWindingTree& Winding = GetFastWindingTree();
    const FAxisAlignedBox3d Bounds = Mesh->GetBounds();
    const double LongestSide = std::max(Bounds.MaxDim(), 0.0);

    FVolumetricSolidify Solidify(Mesh.get(), &Spatial, &Winding);
    Solidify.Options.WindingThreshold = double(WindingThreshold);
    Solidify.Options.bSolidAtBoundaries = true;
    Solidify.Options.ExtendBounds = 2.0;
    // The 4.0 is the ExtendBounds of 2.0 added at both ends, so the two values must change
    // together. A longest side of 100 at resolution 64 gives cells of 104 / 64 = 1.625. The
    // padding also keeps the size above zero for a mesh whose bounds have no extent.
    Solidify.Options.CellSize = (LongestSide + 4.0) / double(Resolution);
    FDynamicMesh3 Result;
    const FVolumetricSolidifyResult Outcome = Solidify.Generate(Result);
    if (!Outcome.IsOk())
    {
        UE_LOG(LogTemp, Warning, "UGeneratedMesh: the mesh could not be solidified and is unchanged: %s", Outcome.Message);
        return this;
    }
    // The voxel surface is a new mesh, so it takes over no normals or UVs from the old one; it
    // gets an attribute set with one normal per vertex.
    Result.EnableAttributes();
    FMeshNormals::InitializeOverlayToPerVertexNormals(Result.Attributes()->PrimaryNormals(), false);
    InvalidateSpatialCaches();
    *Mesh = std::move(Result);
    return this;
}
