// The upright surface frame of the stamp-based edit tool.

#include "Tools/StampEdit/QKStampSurfaceFrame.h"

#include "Tools/Stamps/QKStampROI.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double DegreesToRadians = 3.14159265358979323846 / 180.0;

/** The signed angle in degrees from A to B about N, both projected into the plane normal to N;
    0 when either projection vanishes (nothing to align to). */
double SignedTangentAngle(const FVector3d& A, const FVector3d& B, const FVector3d& N)
{
    FVector3d PA = A - N * (A | N), PB = B - N * (B | N);
    if (PA.SizeSquared() < 1e-12 || PB.SizeSquared() < 1e-12)
        return 0.0;
    PA = PA.GetSafeNormal();
    PB = PB.GetSafeNormal();
    const double Dot = std::clamp(PA | PB, -1.0, 1.0);
    const FVector3d Cross = PA ^ PB;
    if (Cross.SizeSquared() < 1e-8)
        return Dot >= 0 ? 0.0 : 180.0;
    const double Angle = std::acos(Dot) / DegreesToRadians;
    return (Cross | N) >= 0 ? Angle : -Angle;
}
} // namespace

namespace QK
{
UE::Geometry::FFrame3d MakeStampSurfaceFrame(const UE::Geometry::FDynamicMesh3& Mesh, int32 TriangleID, const FVector3d& LocalPoint,
                                             double RotationDegrees)
{
    const FVector3d Normal = GetTriangleNormalAtPoint(Mesh, TriangleID, LocalPoint);
    UE::Geometry::FFrame3d Frame(LocalPoint, Normal);
    const FVector3d N = Frame.Z();
    const double Up = SignedTangentAngle(Frame.Y(), FVector3d(0, 0, 1), N);
    if (Up != 0.0)
        Frame.Rotate(FQuat(N, Up * DegreesToRadians));
    if (RotationDegrees != 0.0)
        Frame.Rotate(FQuat(N, RotationDegrees * DegreesToRadians));
    return Frame;
}
} // namespace QK
