/*
 * Turns a mesh from Unreal's axes and centimetres into those chosen for an export.
 * ApplyExportMeshTransform is the entry point and changes the mesh in place: first the mirror,
 * then the rotation, then one uniform scale about the origin. The unit factor and the user's scale
 * are multiplied together, so the vertices are scaled at most once.
 */
#include "Tools/ExportMeshTransform.h"

#include "DynamicMesh/DynamicMesh3.h"
#include "MeshTransforms.h"
#include "UObject/Reflection.h"

#include <cmath>
#include <numbers>

IMPLEMENT_ENUM(EExportMeshToolUpMode, "ZorvaneUEToolCore", Unmodified, ZUpToYUp)
IMPLEMENT_ENUM(EExportMeshHandedMode, "ZorvaneUEToolCore", Unmodified, LHStoRHS)
IMPLEMENT_ENUM(EExportMeshDestUnits, "ZorvaneUEToolCore", Centimeters, Meters, Millimeters, Inches, Feet)
IMPLEMENT_ENUM(EZVExportMeshesToolTopologyMode, "ZorvaneUEToolCore", Triangles, GroupsAsPolygons)
IMPLEMENT_ENUM(EExportPreset, "ZorvaneUEToolCore", Maya, Max, ZBrush)

using namespace UE::Geometry;

double GetExportUnitsFactor(EExportMeshDestUnits Units)
{
    switch (Units)
    {
    case EExportMeshDestUnits::Centimeters: return 1.0;
    // One Unreal unit is a centimetre, so 250 units become 2.5 metres.
    case EExportMeshDestUnits::Meters: return 0.01;
    case EExportMeshDestUnits::Millimeters: return 10.0;
    case EExportMeshDestUnits::Inches: return 1.0 / 2.54;
    case EExportMeshDestUnits::Feet: return 1.0 / 30.48;
    }
    return 1.0;
}

namespace
{
void MirrorX(FDynamicMesh3& Mesh)
{
    // Positions and normals are mirrored together, (1, 2, 3) to (-1, 2, 3); the triangle order is
    // left alone.
    MeshTransforms::ApplyTransform(
        Mesh, [](const FVector3d& P) { return FVector3d(-P.X, P.Y, P.Z); },
        [](const FVector3f& N) { return FVector3f(-N.X, N.Y, N.Z); });
}

void RotateZUpToYUp(FDynamicMesh3& Mesh)
{
    // A quarter turn about X that takes (x, y, z) to (x, z, -y), so up (0, 0, 1) becomes (0, 1,
    // 0).
    const FQuat Rotation(FVector(1.0, 0.0, 0.0), -std::numbers::pi / 2.0);
    const FTransformSRT3d Transform(Rotation, FVector3d::Zero(), FVector3d(1.0, 1.0, 1.0));
    MeshTransforms::ApplyTransform(Mesh, Transform, false);
}
}

void ApplyExportMeshTransform(FDynamicMesh3& Mesh, bool bFlipHandedness, bool bZUpToYUp, EExportMeshDestUnits Units,
                              double Scale)
{
    if (bFlipHandedness)
    {
        MirrorX(Mesh);
    }
    if (bZUpToYUp)
    {
        RotateZUpToYUp(Mesh);
    }
    // Centimeters multiplies by nothing, so a scale of exactly 1 stays exactly 1.
    const double Factor = Units == EExportMeshDestUnits::Centimeters ? Scale : Scale * GetExportUnitsFactor(Units);
    // Scale 100 in metres gives 100 * 0.01 = 1, and the vertices are then left untouched.
    if (std::abs(Factor - 1.0) > 1e-8)
    {
        // Mirroring by a negative factor keeps the triangle order, as a mirrored export expects.
        MeshTransforms::Scale(Mesh, FVector3d(Factor, Factor, Factor), FVector3d::Zero(), false);
    }
}
