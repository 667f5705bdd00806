// The dynamic-mesh actor's whole-mesh processing: booleans against other actors, simplification and
// solidification. Each computes on a copy and replaces the mesh through ApplyMeshEdit only with a
// finished result; a failure keeps the mesh and says why in the log.
#include "DynamicMeshBaseActor.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "Logging/Log.h"
#include "MeshTransforms.h"
#include "Operations/Boolean/MeshBoolean.h"
#include "Operations/Simplify/QEMSimplification.h"
#include "Operations/Solidify/VolumetricSolidify.h"

#include <algorithm>

using namespace UE::Geometry;

namespace
{
// SolidifyMesh divides by the resolution to get its cell size, so the lower limit also keeps zero
// and negative requests out of that division.
constexpr int32 MinVoxelResolution = 4;
constexpr int32 MaxVoxelResolution = 1024;

EMeshBooleanOperation ToMeshBooleanOperation(EDynamicMeshActorBooleanOperation Operation)
{
    // Union is the fallback as well as a named case: a value outside the enum's named operations
    // is treated as a union.
    switch (Operation)
    {
    case EDynamicMeshActorBooleanOperation::Subtraction: return EMeshBooleanOperation::Difference;
    case EDynamicMeshActorBooleanOperation::Intersection: return EMeshBooleanOperation::Intersect;
    default: return EMeshBooleanOperation::Union;
    }
}
}

// The shared body of the three named booleans. CurrentMesh is the first operand, so Subtraction
// takes the other mesh away from this one, and the result is already in this actor's frame and
// needs no move afterwards.
void ADynamicMeshBaseActor::BooleanWithMesh(ADynamicMeshBaseActor* OtherMesh, EDynamicMeshActorBooleanOperation Operation)
{
    if (!OtherMesh)
        return;
    // The other mesh in this actor's frame: to the world by its transform, then back by ours.
    FDynamicMesh3 Other;
    // Works on a copy because the two transforms below rewrite its vertices. With plain
    // translations, the other actor at x = 10 and this one at x = 4, a vertex at the other mesh's
    // origin goes to 10 and then to 6.
    OtherMesh->CopyCurrentMesh(Other);
    MeshTransforms::ApplyTransform(Other, FTransformSRT3d(OtherMesh->GetMeshTransform()), false);
    MeshTransforms::ApplyTransformInverse(Other, FTransformSRT3d(GetMeshTransform()), false);
    FDynamicMesh3 Result;
    FMeshBoolean Boolean(&CurrentMesh, &Other, &Result, ToMeshBooleanOperation(Operation));
    const FMeshBooleanResult Outcome = Boolean.Compute();
    if (!Outcome.Succeeded())
    {
        UE_LOG(LogTemp, Warning, "ADynamicMeshBaseActor: the boolean failed and the mesh is unchanged: %s", Outcome.Message.c_str());
        return;
    }
    ApplyNormalsMode(Result);
    ApplyMeshEdit([&](FDynamicMesh3& Mesh) { Mesh = std::move(Result); });
}

void ADynamicMeshBaseActor::UnionWithMesh(ADynamicMeshBaseActor* OtherMesh)
{
    BooleanWithMesh(OtherMesh, EDynamicMeshActorBooleanOperation::Union);
}

void ADynamicMeshBaseActor::SubtractMesh(ADynamicMeshBaseActor* OtherMesh)
{
    BooleanWithMesh(OtherMesh, EDynamicMeshActorBooleanOperation::Subtraction);
}

void ADynamicMeshBaseActor::IntersectWithMesh(ADynamicMeshBaseActor* OtherMesh)
{
    BooleanWithMesh(OtherMesh, EDynamicMeshActorBooleanOperation::Intersection);
}

void ADynamicMeshBaseActor::SimplifyMeshToTriCount(int32 TargetTriangleCount)
{
    // A target of zero or less is raised to 1, and a target at or above the current count leaves
    // the mesh as it is, without a log line or an edit.
    const int32 Target = std::max(1, TargetTriangleCount);
    if (Target >= CurrentMesh.TriangleCount())
        return;
    FDynamicMesh3 Working;
    // The copy leaves out normals, colors, UVs and attributes, so the simplifier works on bare
    // positions and connectivity. The price is that UVs and colors do not survive a
    // simplification.
    Working.CompactCopy(CurrentMesh, false, false, false, false);
    Working.EnableTriangleGroups(0);
    FQEMSimplification Simplifier(&Working);
    if (!Simplifier.SimplifyToTriangleCount(Target).IsOk())
    {
        UE_LOG(LogTemp, Warning, "ADynamicMeshBaseActor: the mesh could not be simplified and is unchanged");
        return;
    }
    // The attributes left out of the copy have to exist again before normals can be set on them.
    Working.EnableAttributes();
    ApplyNormalsMode(Working);
    // Collapsing edges leaves gaps in the vertex and triangle IDs; a compact copy closes them,
    // where a move would carry them into the actor's mesh.
    ApplyMeshEdit([&](FDynamicMesh3& Mesh) { Mesh.CompactCopy(Working); });
}

void ADynamicMeshBaseActor::SolidifyMesh(int32 VoxelResolution, float WindingThreshold)
{
    const int32 Resolution = std::clamp(VoxelResolution, MinVoxelResolution, MaxVoxelResolution);
    // An out-of-range request is only warned about; the work goes on with the clamped value, so 2
    // is solidified at 4 and 5000 at 1024.
    if (Resolution != VoxelResolution)
        UE_LOG(LogTemp, Warning, "ADynamicMeshBaseActor: voxel resolution %d is outside %d..%d; solidifying at %d", VoxelResolution,
               MinVoxelResolution, MaxVoxelResolution, Resolution);
    UpdateQueryTrees();
    FDynamicMesh3 Source;
    Source.CompactCopy(CurrentMesh, false, false, false, false);
    // An empty mesh ends here quietly, before its bounds are used to derive a cell size.
    if (Source.TriangleCount() == 0)
        return;
    const double LongestSide = std::max(Source.GetBounds().MaxDim(), 0.0);
    FVolumetricSolidify Solidify(&Source);
    Solidify.Options.WindingThreshold = double(WindingThreshold);
    Solidify.Options.bSolidAtBoundaries = true;
    Solidify.Options.ExtendBounds = 2.0;
    // The 4.0 stands for the ExtendBounds of 2.0 on both sides, so the two values must change
    // together. A longest side of 100 at resolution 50 gives cells of 104 / 50 = 2.08, and even a
    // mesh whose bounds have no size still gets a cell size above zero.
    Solidify.Options.CellSize = (LongestSide + 4.0) / double(Resolution);
    FDynamicMesh3 Result;
    const FVolumetricSolidifyResult Outcome = Solidify.Generate(Result);
    if (!Outcome.IsOk())
    {
        UE_LOG(LogTemp, Warning, "ADynamicMeshBaseActor: the mesh could not be solidified and is unchanged: %s", Outcome.Message);
        return;
    }
    Result.EnableAttributes();
    ApplyNormalsMode(Result);
    ApplyMeshEdit([&](FDynamicMesh3& Mesh) { Mesh = std::move(Result); });
}
