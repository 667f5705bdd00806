// TFrame3: an origin and a rotation; its X, Y and Z axes are the rotated unit axes.
// Frames carry points, vectors and rotations between world and frame-local coordinates. FFrame3d holds doubles.
#pragma once

#include "Math/MathUtil.h"
#include "Math/Plane.h"
#include "Math/Quat.h"
#include "Math/Transform.h"
#include "Math/Vector.h"
#include "Math/Vector2D.h"
#include "Math/VectorUtil.h"

namespace UE::Geometry
{
template <typename T> struct TFrame3
{
    using FReal = T;
    using FVec = UE::Math::TVector<T>;
    using FQ = UE::Math::TQuat<T>;

    FVec Origin;
    FQ Rotation;

    constexpr TFrame3() = default;
    constexpr explicit TFrame3(const FVec& InOrigin) : Origin(InOrigin) {}
    constexpr TFrame3(const FVec& InOrigin, const FQ& InRotation) : Origin(InOrigin), Rotation(InRotation) {}
    // Frame at Origin whose Z axis is SetZ (any length); X and Y follow from the shortest rotation from +Z.
    TFrame3(const FVec& InOrigin, const FVec& SetZ) : Origin(InOrigin)
    {
        Rotation = FQ::FindBetweenVectors(FVec(0, 0, 1), SetZ);
    }
    // Frame from three orthonormal axes.
    TFrame3(const FVec& InOrigin, const FVec& X, const FVec& Y, const FVec& Z) : Origin(InOrigin)
    {
        Rotation = FQ::FromMatrix(UE::Math::TMatrix<T>(X, Y, Z, FVec()));
    }
    // Rotation and translation of a transform; its scale is dropped.
    explicit TFrame3(const UE::Math::TTransform<T>& Transform) : Origin(Transform.GetTranslation()), Rotation(Transform.GetRotation()) {}
    // Frame on a plane: origin the plane point nearest the world origin, Z the plane normal.
    explicit TFrame3(const UE::Math::TPlane<T>& Plane) : TFrame3(Plane.GetNormal() * Plane.W, Plane.GetNormal()) {}
    template <typename U, typename = std::enable_if_t<!std::is_same_v<T, U>>>
    explicit TFrame3(const TFrame3<U>& F) : Origin(FVec(F.Origin)), Rotation(FQ(F.Rotation))
    {
    }

    FVec X() const { return Rotation.GetAxisX(); }
    FVec Y() const { return Rotation.GetAxisY(); }
    FVec Z() const { return Rotation.GetAxisZ(); }
    // Axis 0, 1 or 2.
    FVec GetAxis(int AxisIndex) const { return AxisIndex == 0 ? X() : (AxisIndex == 1 ? Y() : Z()); }
    void GetAxes(FVec& OutX, FVec& OutY, FVec& OutZ) const
    {
        OutX = X();
        OutY = Y();
        OutZ = Z();
    }

    FVec ToFramePoint(const FVec& P) const { return Rotation.UnrotateVector(P - Origin); }
    FVec FromFramePoint(const FVec& P) const { return Rotation.RotateVector(P) + Origin; }
    FVec PointAt(T U, T V, T W) const { return FromFramePoint(FVec(U, V, W)); }
    FVec ToFrameVector(const FVec& V) const { return Rotation.UnrotateVector(V); }
    FVec FromFrameVector(const FVec& V) const { return Rotation.RotateVector(V); }
    FQ ToFrame(const FQ& Q) const { return Rotation.Inverse() * Q; }
    FQ FromFrame(const FQ& Q) const { return Rotation * Q; }
    // Frame-local coordinates of P with the PlaneNormalAxis coordinate dropped: (x, y) for axis 2, (y, z) for 0, (x, z) for 1.
    UE::Math::TVector2<T> ToPlaneUV(const FVec& P, int PlaneNormalAxis = 2) const
    {
        const FVec L = ToFramePoint(P);
        if (PlaneNormalAxis == 0) return {L.Y, L.Z};
        if (PlaneNormalAxis == 1) return {L.X, L.Z};
        return {L.X, L.Y};
    }
    // The world point at plane coordinates UV (see ToPlaneUV) on the plane through the origin.
    FVec FromPlaneUV(const UE::Math::TVector2<T>& UV, int PlaneNormalAxis = 2) const
    {
        if (PlaneNormalAxis == 0) return FromFramePoint(FVec(0, UV.X, UV.Y));
        if (PlaneNormalAxis == 1) return FromFramePoint(FVec(UV.X, 0, UV.Y));
        return FromFramePoint(FVec(UV.X, UV.Y, 0));
    }
    // Nearest point to P on the plane through the origin perpendicular to axis NormalAxis.
    FVec ToPlane(const FVec& P, int NormalAxis = 2) const
    {
        const FVec N = GetAxis(NormalAxis);
        return P - N * ((P - Origin) | N);
    }
    UE::Math::TPlane<T> ToFPlane(int NormalAxis = 2) const { return UE::Math::TPlane<T>(Origin, GetAxis(NormalAxis)); }
    UE::Math::TTransform<T> ToFTransform() const { return UE::Math::TTransform<T>(Rotation, Origin); }
    UE::Math::TTransform<T> ToTransform() const { return ToFTransform(); }
    // The transform taking frame-local points to world points, with a scale.
    UE::Math::TTransform<T> ToFTransform(const FVec& Scale) const { return UE::Math::TTransform<T>(Rotation, Origin, Scale); }

    // Turns the frame about its own origin by Q (applied after its current rotation).
    void Rotate(const FQ& Q) { Rotation = Q * Rotation; }
    // Moves and turns the frame by a transform (its scale moves the origin but not the axes).
    void Transform(const UE::Math::TTransform<T>& Xf)
    {
        Origin = Xf.TransformPosition(Origin);
        Rotation = Xf.GetRotation() * Rotation;
    }
    TFrame3 Transformed(const UE::Math::TTransform<T>& Xf) const { TFrame3 F(*this); F.Transform(Xf); return F; }
    // Turns the frame by the shortest rotation that takes axis AxisIndex to ToDirection (unit).
    void AlignAxis(int AxisIndex, const FVec& ToDirection)
    {
        Rotate(FQ::FindBetweenNormals(GetAxis(AxisIndex), ToDirection));
    }
    // Turns the frame about AroundVector (unit) only, so that axis AxisIndex points as nearly along ToDirection as it can.
    void ConstrainedAlignAxis(int AxisIndex, const FVec& ToDirection, const FVec& AroundVector)
    {
        const FVec AxisVec = GetAxis(AxisIndex);
        const FVec A = AxisVec - AroundVector * (AxisVec | AroundVector);
        const FVec B = ToDirection - AroundVector * (ToDirection | AroundVector);
        if (A.SizeSquared() < TMathUtil<T>::ZeroTolerance || B.SizeSquared() < TMathUtil<T>::ZeroTolerance) return;
        const T Angle = SignedAngleR(A, B, AroundVector);
        Rotate(FQ(AroundVector, Angle));
    }
    // Intersection of a ray with the plane through the origin perpendicular to axis PlaneNormalAxis.
    // False (HitPoint untouched) when the ray is parallel to the plane or the hit lies behind the ray origin.
    bool RayPlaneIntersection(const FVec& RayOrigin, const FVec& RayDirection, int PlaneNormalAxis, FVec& HitPoint) const
    {
        const FVec N = GetAxis(PlaneNormalAxis);
        const T Denominator = RayDirection | N;
        if (TMathUtil<T>::Abs(Denominator) < TMathUtil<T>::ZeroTolerance) return false;
        const T Param = ((Origin - RayOrigin) | N) / Denominator;
        if (Param < T(0)) return false;
        HitPoint = RayOrigin + RayDirection * Param;
        return true;
    }
    // Signed distance of P from the plane perpendicular to axis NormalAxis.
    T DistanceToPlaneSigned(const FVec& P, int NormalAxis = 2) const { return (P - Origin) | GetAxis(NormalAxis); }
};

using FFrame3d = TFrame3<double>;
using FFrame3f = TFrame3<float>;
} // namespace UE::Geometry
