// Matrices built from rotations, translations and scales (row-vector convention, see TMatrix).
#pragma once

#include "Math/Matrix.h"

namespace UE::Math
{
// Builds 4x4 matrices from offsets, scales, angles, quaternions and axis directions. Rows 0 to 2
// hold the images of the X, Y and Z axes and row 3 the origin, so a product applies its left
// factor first; the view matrices instead place their axes in columns. The Rotator path ends in
// one trigonometric constructor, which the simpler types call with unit scale or zero origin,
// while quaternions supply rotated axes directly. The types add no fields to TMatrix, so returning
// one as a plain TMatrix from Make loses nothing.
template <typename T> struct TTranslationMatrix : TMatrix<T>
{
    explicit TTranslationMatrix(const TVector<T>& Delta) { this->SetOrigin(Delta); }
    static TMatrix<T> Make(const TVector<T>& Delta) { return TTranslationMatrix(Delta); }
};

// Only the first three diagonal entries are written; the rest come from the default-constructed
// base, so the origin row is not scaled.
template <typename T> struct TScaleMatrix : TMatrix<T>
{
    explicit TScaleMatrix(T Scale) { this->M[0][0] = this->M[1][1] = this->M[2][2] = Scale; }
    explicit TScaleMatrix(const TVector<T>& Scale)
    {
        this->M[0][0] = Scale.X;
        this->M[1][1] = Scale.Y;
        this->M[2][2] = Scale.Z;
    }
    static TMatrix<T> Make(const TVector<T>& Scale) { return TScaleMatrix(Scale); }
};

// Scale, then rotate (Roll, Pitch, Yaw as in TRotator), then translate.
template <typename T> struct TScaleRotationTranslationMatrix : TMatrix<T>
{
    TScaleRotationTranslationMatrix(const TVector<T>& Scale, const TRotator<T>& Rot, const TVector<T>& Origin)
    {
        T SP, CP, SY, CY, SR, CR;
        FMath::SinCos(&SP, &CP, FMath::DegreesToRadians(Rot.Pitch));
        FMath::SinCos(&SY, &CY, FMath::DegreesToRadians(Rot.Yaw));
        FMath::SinCos(&SR, &CR, FMath::DegreesToRadians(Rot.Roll));
        // Scale multiplies whole rows because it acts before the rotation: an input's X component
        // selects row 0. With yaw 90 and scale (2, 1, 1), row 0 is (0, 2, 0), so (1, 0, 0) lands
        // on (0, 2, 0). Scaling columns would stretch along the world axes instead.
        this->SetAxis(0, TVector<T>(CP * CY, CP * SY, SP) * Scale.X);
        this->SetAxis(1, TVector<T>(SR * SP * CY - CR * SY, SR * SP * SY + CR * CY, -SR * CP) * Scale.Y);
        this->SetAxis(2, TVector<T>(-(CR * SP * CY + SR * SY), CY * SR - CR * SP * SY, CR * CP) * Scale.Z);
        this->SetOrigin(Origin);
    }
};

template <typename T> struct TRotationTranslationMatrix : TMatrix<T>
{
    // Passes unit scale so that the angle formulas and their signs stay in one place.
    TRotationTranslationMatrix(const TRotator<T>& Rot, const TVector<T>& Origin)
        : TMatrix<T>(TScaleRotationTranslationMatrix<T>(TVector<T>(1, 1, 1), Rot, Origin))
    {
    }
    static TMatrix<T> Make(const TRotator<T>& Rot, const TVector<T>& Origin) { return TRotationTranslationMatrix(Rot, Origin); }
};

template <typename T> struct TRotationMatrix : TRotationTranslationMatrix<T>
{
    explicit TRotationMatrix(const TRotator<T>& Rot) : TRotationTranslationMatrix<T>(Rot, TVector<T>()) {}
    static TMatrix<T> Make(const TRotator<T>& Rot) { return TRotationMatrix(Rot); }
    static TMatrix<T> Make(const TQuat<T>& Rot);

    // Rotation whose X axis is along XAxis; Y and Z are chosen to keep Z as close to world up as possible.
    static TMatrix<T> MakeFromX(const TVector<T>& XAxis)
    {
        const TVector<T> NewX = XAxis.GetSafeNormal();
        // World up is useless as a helper when X is nearly vertical, since their cross product
        // shrinks towards zero; world X then takes over. For XAxis (0, 0, 1) this gives Y = (0,
        // -1, 0) and Z = (1, 0, 0).
        const TVector<T> UpVector = FMath::Abs(NewX.Z) < T(1) - T(UE_KINDA_SMALL_NUMBER) ? TVector<T>(0, 0, 1) : TVector<T>(1, 0, 0);
        // Up and NewX are generally not perpendicular, so their cross product is shorter than one
        // and needs normalising. NewX ^ NewY below joins two perpendicular unit vectors and does
        // not.
        const TVector<T> NewY = (UpVector ^ NewX).GetSafeNormal();
        return TMatrix<T>(NewX, NewY, NewX ^ NewY, TVector<T>());
    }
    // Z follows ZAxis exactly, X is kept horizontal and Y leans towards world up. A vertical ZAxis
    // uses world X as helper, so (0, 0, 1) does not yield the identity but X = (0, -1, 0) and Y =
    // (1, 0, 0).
    static TMatrix<T> MakeFromZ(const TVector<T>& ZAxis)
    {
        const TVector<T> NewZ = ZAxis.GetSafeNormal();
        const TVector<T> UpVector = FMath::Abs(NewZ.Z) < T(1) - T(UE_KINDA_SMALL_NUMBER) ? TVector<T>(0, 0, 1) : TVector<T>(1, 0, 0);
        const TVector<T> NewX = (UpVector ^ NewZ).GetSafeNormal();
        return TMatrix<T>(NewX, NewZ ^ NewX, NewZ, TVector<T>());
    }
    // X along XAxis exactly, Z as close as possible to ZAxis.
    static TMatrix<T> MakeFromXZ(const TVector<T>& XAxis, const TVector<T>& ZAxis)
    {
        const TVector<T> NewX = XAxis.GetSafeNormal();
        TVector<T> Norm = ZAxis.GetSafeNormal();
        // When both inputs are nearly parallel, in the same or opposite sense, ZAxis says nothing
        // about the turn around X, so the helper choice of MakeFromX replaces it.
        if (FMath::Abs(NewX | Norm) > T(1) - T(UE_KINDA_SMALL_NUMBER)) Norm = FMath::Abs(NewX.Z) < T(1) - T(UE_KINDA_SMALL_NUMBER) ? TVector<T>(0, 0, 1) : TVector<T>(1, 0, 0);
        // Crossing with NewX discards the part of ZAxis that lies along X. For XAxis (1, 0, 0) and
        // ZAxis (1, 0, 1), Y becomes (0, 1, 0) and the final Z is (0, 0, 1).
        const TVector<T> NewY = (Norm ^ NewX).GetSafeNormal();
        return TMatrix<T>(NewX, NewY, NewX ^ NewY, TVector<T>());
    }
    // Z along ZAxis exactly, X as close as possible to XAxis.
    static TMatrix<T> MakeFromZX(const TVector<T>& ZAxis, const TVector<T>& XAxis)
    {
        const TVector<T> NewZ = ZAxis.GetSafeNormal();
        TVector<T> Norm = XAxis.GetSafeNormal();
        if (FMath::Abs(NewZ | Norm) > T(1) - T(UE_KINDA_SMALL_NUMBER)) Norm = FMath::Abs(NewZ.Z) < T(1) - T(UE_KINDA_SMALL_NUMBER) ? TVector<T>(1, 0, 0) : TVector<T>(0, 1, 0);
        // The factor order sets the handedness: Z ^ X gives Y, and Y ^ Z then gives back an X
        // perpendicular to Z.
        const TVector<T> NewY = (NewZ ^ Norm).GetSafeNormal();
        return TMatrix<T>(NewY ^ NewZ, NewY, NewZ, TVector<T>());
    }
    // X along XAxis exactly, Y as close as possible to YAxis.
    static TMatrix<T> MakeFromXY(const TVector<T>& XAxis, const TVector<T>& YAxis)
    {
        const TVector<T> NewX = XAxis.GetSafeNormal();
        TVector<T> Norm = YAxis.GetSafeNormal();
        // A YAxis nearly parallel to X is replaced by world Y, or by world Z when X itself runs
        // along world Y, so the cross product below keeps a usable length.
        if (FMath::Abs(NewX | Norm) > T(1) - T(UE_KINDA_SMALL_NUMBER)) Norm = FMath::Abs(NewX.Y) < T(1) - T(UE_KINDA_SMALL_NUMBER) ? TVector<T>(0, 1, 0) : TVector<T>(0, 0, 1);
        const TVector<T> NewZ = (NewX ^ Norm).GetSafeNormal();
        return TMatrix<T>(NewX, NewZ ^ NewX, NewZ, TVector<T>());
    }
};

template <typename T> struct TQuatRotationTranslationMatrix : TMatrix<T>
{
    // Q must be of unit length: the axes come from RotateVector, which does not normalise, so any
    // other length would distort them.
    TQuatRotationTranslationMatrix(const TQuat<T>& Q, const TVector<T>& Origin)
    {
        this->SetAxis(0, Q.GetAxisX());
        this->SetAxis(1, Q.GetAxisY());
        this->SetAxis(2, Q.GetAxisZ());
        this->SetOrigin(Origin);
    }
    static TMatrix<T> Make(const TQuat<T>& Q, const TVector<T>& Origin) { return TQuatRotationTranslationMatrix(Q, Origin); }
};

template <typename T> struct TQuatRotationMatrix : TQuatRotationTranslationMatrix<T>
{
    explicit TQuatRotationMatrix(const TQuat<T>& Q) : TQuatRotationTranslationMatrix<T>(Q, TVector<T>()) {}
    static TMatrix<T> Make(const TQuat<T>& Q) { return TQuatRotationMatrix(Q); }
};

// Defined here rather than in the class because the body names TQuatRotationMatrix, which must be
// declared first.
template <typename T> TMatrix<T> TRotationMatrix<T>::Make(const TQuat<T>& Rot) { return TQuatRotationMatrix<T>(Rot); }

// The inverse of TRotationMatrix(Rot).
template <typename T> struct TInverseRotationMatrix : TMatrix<T>
{
    // Transposing inverts only because the rows are perpendicular unit vectors and the origin is
    // zero; the shortcut would fail with scale or translation.
    explicit TInverseRotationMatrix(const TRotator<T>& Rot) : TMatrix<T>(TRotationMatrix<T>(Rot).GetTransposed()) {}
};

// Rotation about Origin: translate Origin to zero, rotate, translate back.
template <typename T> struct TRotationAboutPointMatrix : TMatrix<T>
{
    // The factors act from left to right. With yaw 90 about (1, 0, 0), the point (2, 0, 0) moves
    // to (1, 0, 0), turns to (0, 1, 0) and ends at (1, 1, 0).
    TRotationAboutPointMatrix(const TRotator<T>& Rot, const TVector<T>& Origin)
        : TMatrix<T>(TTranslationMatrix<T>(-Origin) * TRotationMatrix<T>(Rot) * TTranslationMatrix<T>(Origin))
    {
    }
};

// World-to-view matrix of an eye looking along LookDirection: view X is right, Y up, Z forward (left-handed).
template <typename T> struct TLookFromMatrix : TMatrix<T>
{
    TLookFromMatrix(const TVector<T>& EyePosition, const TVector<T>& LookDirection, const TVector<T>& UpVector)
    {
        const TVector<T> ZAxis = LookDirection.GetSafeNormal();
        // UpVector need not be perpendicular to the view direction, but must not be parallel to
        // it, or the cross product vanishes and no right axis is left.
        const TVector<T> XAxis = (UpVector ^ ZAxis).GetSafeNormal();
        const TVector<T> YAxis = ZAxis ^ XAxis;
        for (int Row = 0; Row < 3; ++Row)
        {
            // Storing the axes as columns makes each view coordinate the dot product of the input
            // with that axis, which is the inverse of a matrix holding them as rows.
            this->M[Row][0] = XAxis[Row];
            this->M[Row][1] = YAxis[Row];
            this->M[Row][2] = ZAxis[Row];
            this->M[Row][3] = 0;
        }
        // Cancels the eye's own coordinates so that the eye maps to zero. With the eye at (10, 0,
        // 0) looking along +X with Z up, the point (15, 2, 3) becomes (2, 3, 5).
        this->M[3][0] = -(EyePosition | XAxis);
        this->M[3][1] = -(EyePosition | YAxis);
        this->M[3][2] = -(EyePosition | ZAxis);
        this->M[3][3] = 1;
    }
};

template <typename T> struct TLookAtMatrix : TLookFromMatrix<T>
{
    // Only the direction to the target matters, as the base normalises the difference; the target
    // must therefore differ from the eye position.
    TLookAtMatrix(const TVector<T>& EyePosition, const TVector<T>& LookAtPosition, const TVector<T>& UpVector)
        : TLookFromMatrix<T>(EyePosition, LookAtPosition - EyePosition, UpVector)
    {
    }
};
} // namespace UE::Math

using FTranslationMatrix = UE::Math::TTranslationMatrix<double>;
using FScaleMatrix = UE::Math::TScaleMatrix<double>;
using FScaleRotationTranslationMatrix = UE::Math::TScaleRotationTranslationMatrix<double>;
using FRotationTranslationMatrix = UE::Math::TRotationTranslationMatrix<double>;
using FRotationMatrix = UE::Math::TRotationMatrix<double>;
using FQuatRotationTranslationMatrix = UE::Math::TQuatRotationTranslationMatrix<double>;
using FQuatRotationMatrix = UE::Math::TQuatRotationMatrix<double>;
using FInverseRotationMatrix = UE::Math::TInverseRotationMatrix<double>;
using FRotationAboutPointMatrix = UE::Math::TRotationAboutPointMatrix<double>;
using FLookFromMatrix = UE::Math::TLookFromMatrix<double>;
using FLookAtMatrix = UE::Math::TLookAtMatrix<double>;
using FRotationMatrix44f = UE::Math::TRotationMatrix<float>;
