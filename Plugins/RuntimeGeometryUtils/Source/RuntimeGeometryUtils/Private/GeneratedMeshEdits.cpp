// UGeneratedMesh's plane cut, whole-mesh transforms and normal computations.
#include "GeneratedMesh.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "DynamicMesh/MeshNormals.h"
#include "MeshTransforms.h"
#include "Operations/MeshPlaneCut.h"

using namespace UE::Geometry;

UGeneratedMesh* UGeneratedMesh::CutWithPlane(FVector Origin, FVector Normal, bool bFillHole, bool bFlipSide)
{
    // The cut discards the side the normal points to, so negating the normal keeps the other half.
    if (bFlipSide)
        Normal = -Normal;
    // A zero normal is passed on as it is, because dividing by its length would turn it into NaN.
    const double Length = Normal.Size();
    if (Length > 0.0)
        Normal = Normal / Length;
    FMeshPlaneCut Cut(Mesh.get(), Origin, Normal);
    Cut.bFillSpans = true;
    // Filling uses the open loops the cut has just produced, so it runs after the cut and only if
    // that succeeded.
    if (Cut.Cut() && bFillHole)
        Cut.HoleFill(-1);
    InvalidateSpatialCaches();
    return this;
}

// Applies separate functions to positions and normals, because a pivot offset must move the first
// and not the second. Both are called before this returns, so callers may capture locals by
// reference.
void UGeneratedMesh::TransformPositionsAndNormals(const std::function<FVector3d(const FVector3d&)>& Position,
                                                  const std::function<FVector3f(const FVector3f&)>& Normal)
{
    MeshTransforms::ApplyTransform(*Mesh, Position, Normal);
    InvalidateSpatialCaches();
}

UGeneratedMesh* UGeneratedMesh::Translate(FVector Translation)
{
    MeshTransforms::Translate(*Mesh, Translation);
    InvalidateSpatialCaches();
    return this;
}

UGeneratedMesh* UGeneratedMesh::Rotate(FRotator Rotation, FVector Origin)
{
    return RotateQuat(Rotation.Quaternion(), Origin);
}

UGeneratedMesh* UGeneratedMesh::RotateQuat(FQuat Rotation, FVector Origin)
{
    // Positions are moved so that the pivot is at zero, rotated, then moved back; normals are
    // directions and are just rotated. A yaw of 90 degrees about (10, 0, 0) takes (12, 0, 0)
    // through (2, 0, 0) and (0, 2, 0) to (10, 2, 0).
    TransformPositionsAndNormals([&](const FVector3d& P) { return Rotation.RotateVector(P - Origin) + Origin; },
                                 [&](const FVector3f& N) { return FVector3f(Rotation.RotateVector(FVector3d(N))); });
    return this;
}

UGeneratedMesh* UGeneratedMesh::Scale(FVector Scale, FVector Origin)
{
    MeshTransforms::Scale(*Mesh, Scale, Origin, false);
    InvalidateSpatialCaches();
    return this;
}

UGeneratedMesh* UGeneratedMesh::ScaleUniform(float Scale, FVector Origin)
{
    // The parameter hides the method of the same name, so the call needs this->.
    return this->Scale(FVector(Scale, Scale, Scale), Origin);
}

UGeneratedMesh* UGeneratedMesh::Transform(const FTransform& Transform)
{
    MeshTransforms::ApplyTransform(*Mesh, FTransformSRT3d(Transform), false);
    InvalidateSpatialCaches();
    return this;
}

UGeneratedMesh* UGeneratedMesh::RecomputeNormals()
{
    // Refreshes values on the existing normal layer and keeps its split edges; a mesh without that
    // layer is left alone, whereas the SetTo methods below create attributes first. None of these
    // methods moves a vertex or changes a triangle, so the spatial caches stay valid.
    if (Mesh->HasAttributes() && Mesh->Attributes()->PrimaryNormals())
        FMeshNormals::QuickRecomputeOverlayNormals(*Mesh, false, true, true);
    return this;
}

UGeneratedMesh* UGeneratedMesh::SetToFaceNormals()
{
    if (!Mesh->HasAttributes())
        Mesh->EnableAttributes();
    FMeshNormals::InitializeOverlayToPerTriangleNormals(Mesh->Attributes()->PrimaryNormals());
    return this;
}

UGeneratedMesh* UGeneratedMesh::SetToVertexNormals()
{
    if (!Mesh->HasAttributes())
        Mesh->EnableAttributes();
    FMeshNormals::InitializeOverlayToPerVertexNormals(Mesh->Attributes()->PrimaryNormals(), false);
    return this;
}

UGeneratedMesh* UGeneratedMesh::SetToAngleThresholdNormals(float AngleThresholdDeg)
{
    if (!Mesh->HasAttributes())
        Mesh->EnableAttributes();
    // Decides first which corners share a normal, splitting at edges whose faces meet at more than
    // the threshold angle. The next call must follow, since it computes the values for this new
    // layout.
    FMeshNormals::InitializeOverlayTopologyFromOpeningAngle(Mesh.get(), Mesh->Attributes()->PrimaryNormals(), double(AngleThresholdDeg));
    FMeshNormals::QuickRecomputeOverlayNormals(*Mesh, false, true, true);
    return this;
}
