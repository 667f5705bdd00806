// TTransform: scale, then rotation, then translation: P' = Rotation(Scale3D * P) + Translation.
// A * B is "A, then B" (child × parent): (A * B).TransformPosition(P) == B.TransformPosition(A.TransformPosition(P))
// exactly when no non-uniform scale meets a rotation. Default-constructed transforms are the identity.
#pragma once

#include "Containers/String.h"
#include "Math/Matrix.h"
#include "Math/Quat.h"
#include "Math/Rotator.h"
#include "Math/Vector.h"

#include <string>

namespace UE::Math
{
// Keeps rotation, translation and scale as separate parts and maps points and directions through
// them, with the inverse mappings running the steps backwards. Composition, inversion and relative
// transforms work part by part without building a matrix, so shear cannot be held. The rotation is
// inverted by conjugation and must be of unit length; constructors and setters store a given
// quaternion unchanged, leaving NormalizeRotation to the caller. Conversion to a matrix writes
// scaled axes as rows, and SetFromMatrix splits such a matrix back into the three parts.
template <typename T> struct TTransform
{
    using FReal = T;

    constexpr TTransform() = default;
    constexpr explicit TTransform(const TVector<T>& InTranslation) : Translation(InTranslation) {}
    constexpr explicit TTransform(const TQuat<T>& InRotation) : Rotation(InRotation) {}
    explicit TTransform(const TRotator<T>& InRotation) : Rotation(InRotation.Quaternion()) {}
    constexpr TTransform(const TQuat<T>& InRotation, const TVector<T>& InTranslation, const TVector<T>& InScale3D = TVector<T>(1, 1, 1))
        : Rotation(InRotation), Translation(InTranslation), Scale3D(InScale3D)
    {
    }
    // The angles are turned into a quaternion at once, so full turns are not kept: yaw 540 and yaw
    // 180 describe the same stored rotation.
    TTransform(const TRotator<T>& InRotation, const TVector<T>& InTranslation, const TVector<T>& InScale3D = TVector<T>(1, 1, 1))
        : Rotation(InRotation.Quaternion()), Translation(InTranslation), Scale3D(InScale3D)
    {
    }
    // From the axis rows and origin of a matrix (see SetFromMatrix).
    explicit TTransform(const TMatrix<T>& M) { SetFromMatrix(M); }
    // Reads the source through its getters because TTransform of another component type is a
    // separate class whose private fields are out of reach here.
    template <typename U, typename = std::enable_if_t<!std::is_same_v<T, U>>>
    explicit TTransform(const TTransform<U>& O)
        : Rotation(TQuat<T>(O.GetRotation())), Translation(TVector<T>(O.GetTranslation())), Scale3D(TVector<T>(O.GetScale3D()))
    {
    }

    static const TTransform Identity;

    TVector<T> GetTranslation() const { return Translation; }
    TVector<T> GetLocation() const { return Translation; }
    TQuat<T> GetRotation() const { return Rotation; }
    // Angles are recomputed from the quaternion, so they can differ from those the transform was
    // built with while describing the same rotation.
    TRotator<T> Rotator() const { return Rotation.Rotator(); }
    TVector<T> GetScale3D() const { return Scale3D; }
    void SetTranslation(const TVector<T>& V) { Translation = V; }
    void SetLocation(const TVector<T>& V) { Translation = V; }
    void SetRotation(const TQuat<T>& Q) { Rotation = Q; }
    void SetScale3D(const TVector<T>& S) { Scale3D = S; }
    void SetComponents(const TQuat<T>& Q, const TVector<T>& V, const TVector<T>& S)
    {
        Rotation = Q;
        Translation = V;
        Scale3D = S;
    }
    void SetIdentity() { *this = TTransform(); }
    void AddToTranslation(const TVector<T>& Delta) { Translation += Delta; }
    void MultiplyScale3D(const TVector<T>& S) { Scale3D *= S; }
    // DeltaRotation is applied before the existing rotation, that is, about the transform's own
    // axes. Translation and scale stay as they are.
    void ConcatenateRotation(const TQuat<T>& DeltaRotation) { Rotation = Rotation * DeltaRotation; }
    void NormalizeRotation() { Rotation.Normalize(); }
    bool IsRotationNormalized() const { return Rotation.IsNormalized(); }
    bool ContainsNaN() const { return Rotation.ContainsNaN() || Translation.ContainsNaN() || Scale3D.ContainsNaN(); }
    T GetMaximumAxisScale() const { return Scale3D.GetAbsMax(); }
    T GetMinimumAxisScale() const { return Scale3D.GetAbsMin(); }
    // Product of the scale components: negative when the transform mirrors.
    T GetDeterminant() const { return Scale3D.X * Scale3D.Y * Scale3D.Z; }
    // Unit X, Y or Z axis after rotation.
    TVector<T> GetUnitAxis(EAxis::Type Axis) const
    {
        // Any value other than X or Y selects the Z axis; GetScaledAxis falls back in the same
        // way.
        return Axis == EAxis::X ? Rotation.GetAxisX() : (Axis == EAxis::Y ? Rotation.GetAxisY() : Rotation.GetAxisZ());
    }
    TVector<T> GetScaledAxis(EAxis::Type Axis) const
    {
        // A negative scale component reverses the returned axis, which GetUnitAxis does not show.
        return GetUnitAxis(Axis) * (Axis == EAxis::X ? Scale3D.X : (Axis == EAxis::Y ? Scale3D.Y : Scale3D.Z));
    }

    TVector<T> TransformPosition(const TVector<T>& P) const { return Rotation.RotateVector(Scale3D * P) + Translation; }
    TVector<T> TransformPositionNoScale(const TVector<T>& P) const { return Rotation.RotateVector(P) + Translation; }
    // Leaves out the translation, as suits directions and offsets, whose value does not depend on
    // where the origin lies.
    TVector<T> TransformVector(const TVector<T>& V) const { return Rotation.RotateVector(Scale3D * V); }
    TVector<T> TransformVectorNoScale(const TVector<T>& V) const { return Rotation.RotateVector(V); }
    // Inverse mappings; a zero scale component maps to zero on that axis.
    TVector<T> InverseTransformPosition(const TVector<T>& P) const { return Rotation.UnrotateVector(P - Translation) * SafeReciprocal(Scale3D); }
    // Pairs with TransformPositionNoScale. Translation has to be removed before unrotating because
    // it was added after the rotation.
    TVector<T> InverseTransformPositionNoScale(const TVector<T>& P) const { return Rotation.UnrotateVector(P - Translation); }
    TVector<T> InverseTransformVector(const TVector<T>& V) const { return Rotation.UnrotateVector(V) * SafeReciprocal(Scale3D); }
    TVector<T> InverseTransformVectorNoScale(const TVector<T>& V) const { return Rotation.UnrotateVector(V); }
    TQuat<T> TransformRotation(const TQuat<T>& Q) const { return Rotation * Q; }
    // Undoes TransformRotation: the conjugate goes on the left, cancelling the factor placed
    // there.
    TQuat<T> InverseTransformRotation(const TQuat<T>& Q) const { return Rotation.Inverse() * Q; }

    // This transform followed by Parent.
    TTransform operator*(const TTransform& Parent) const
    {
        TTransform R;
        // Quaternion products apply the right factor first, so the parent stands on the left here
        // although it is the right operand of the transform product.
        R.Rotation = Parent.Rotation * Rotation;
        R.Scale3D = Scale3D * Parent.Scale3D;
        // The child's offset is measured in the parent's space and passes through the parent's
        // whole mapping. An offset of (1, 0, 0) under a parent with scale 2, yaw 90 and
        // translation (10, 0, 0) becomes (2, 0, 0), then (0, 2, 0), then (10, 2, 0).
        R.Translation = Parent.Rotation.RotateVector(Parent.Scale3D * Translation) + Parent.Translation;
        return R;
    }
    TTransform& operator*=(const TTransform& Parent) { *this = *this * Parent; return *this; }
    // Out may be the same object as A or B, since the product is finished in a temporary before it
    // is assigned. All three pointers must be valid.
    static void Multiply(TTransform* Out, const TTransform* A, const TTransform* B) { *Out = *A * *B; }
    // The transform that undoes this one (zero scale components stay zero).
    TTransform Inverse() const
    {
        const TQuat<T> InvRotation = Rotation.Inverse();
        const TVector<T> InvScale = SafeReciprocal(Scale3D);
        // The offset is unrotated and unscaled too, because the result adds its translation last.
        // Translation (10, 0, 0) with scale 2 inverts to translation (-5, 0, 0) with scale 0.5,
        // taking 14 back to 2. For points under non-uniform scale combined with rotation, use
        // InverseTransformPosition, which unrotates before it unscales.
        return TTransform(InvRotation, InvRotation.RotateVector(-Translation) * InvScale, InvScale);
    }
    // The X with X * Other == *this: this transform expressed in Other's space.
    TTransform GetRelativeTransform(const TTransform& Other) const
    {
        const TVector<T> InvScale = SafeReciprocal(Other.Scale3D);
        const TQuat<T> InvRotation = Other.Rotation.Inverse();
        // Solves the product operator for its left factor, part by part. If this has translation
        // (16, 0, 0) and scale 4, and Other (10, 0, 0) and scale 2, the result is (3, 0, 0) and
        // scale 2; multiplying back gives 3 * 2 + 10 = 16.
        return TTransform(InvRotation * Rotation, InvRotation.RotateVector(Translation - Other.Translation) * InvScale, Scale3D * InvScale);
    }
    TTransform GetRelativeTransformReverse(const TTransform& Other) const { return Other.GetRelativeTransform(*this); }

    TMatrix<T> ToMatrixWithScale() const
    {
        TMatrix<T> M;
        // Each row is scaled by its own component, so the matrix maps points as TransformPosition
        // does, scale before rotation.
        M.SetAxis(0, Rotation.GetAxisX() * Scale3D.X);
        M.SetAxis(1, Rotation.GetAxisY() * Scale3D.Y);
        M.SetAxis(2, Rotation.GetAxisZ() * Scale3D.Z);
        M.SetOrigin(Translation);
        return M;
    }
    TMatrix<T> ToMatrixNoScale() const
    {
        TMatrix<T> M;
        M.SetAxis(0, Rotation.GetAxisX());
        M.SetAxis(1, Rotation.GetAxisY());
        M.SetAxis(2, Rotation.GetAxisZ());
        M.SetOrigin(Translation);
        return M;
    }
    // Inverts the full matrix instead of converting Inverse(), because the inverse of non-uniform
    // scale with rotation may need shear, which only the matrix can hold.
    TMatrix<T> ToInverseMatrixWithScale() const { return ToMatrixWithScale().Inverse(); }
    // Decomposes an affine matrix; a mirroring matrix puts the mirror into a negative X scale.
    void SetFromMatrix(const TMatrix<T>& InMatrix)
    {
        TMatrix<T> M = InMatrix;
        Scale3D = M.GetScaleVector();
        // A quaternion cannot express a mirror, so the sign moves into the X scale and row 0 is
        // flipped to leave a proper rotation. Both changes belong together. For the diagonal (1,
        // -2, 1), the scale becomes (-1, 2, 1) and the rotation half a turn about Z, which
        // together restore the original mapping.
        if (M.RotDeterminant() < 0)
        {
            Scale3D.X = -Scale3D.X;
            M.SetAxis(0, -M.GetScaledAxis(EAxis::X));
        }
        Rotation = TQuat<T>::FromMatrix(M);
        Translation = M.GetOrigin();
    }

    bool Equals(const TTransform& O, T Tolerance = T(UE_KINDA_SMALL_NUMBER)) const
    {
        // One tolerance serves quaternion components, distances and scale factors alike.
        // Quaternions of opposite sign count as equal.
        return Rotation.Equals(O.Rotation, Tolerance) && Translation.Equals(O.Translation, Tolerance) && Scale3D.Equals(O.Scale3D, Tolerance);
    }
    bool EqualsNoScale(const TTransform& O, T Tolerance = T(UE_KINDA_SMALL_NUMBER)) const
    {
        return Rotation.Equals(O.Rotation, Tolerance) && Translation.Equals(O.Translation, Tolerance);
    }
    static bool AreRotationsEqual(const TTransform& A, const TTransform& B, T Tolerance = T(UE_KINDA_SMALL_NUMBER))
    {
        return A.Rotation.Equals(B.Rotation, Tolerance);
    }
    bool IsIdentity(T Tolerance = T(UE_SMALL_NUMBER)) const { return Equals(TTransform(), Tolerance); }

    FString ToString() const { return Translation.ToString() + "|" + Rotator().ToString() + "|" + Scale3D.ToString(); }

private:
    // Gives zero instead of a huge or infinite factor for components within UE_SMALL_NUMBER of
    // zero, and keeps the sign of the others: (2, 0, -4) becomes (0.5, 0, -0.25).
    static TVector<T> SafeReciprocal(const TVector<T>& S)
    {
        const auto Inv = [](T A) { return FMath::Abs(A) <= T(UE_SMALL_NUMBER) ? T(0) : T(1) / A; };
        return TVector<T>(Inv(S.X), Inv(S.Y), Inv(S.Z));
    }

    TQuat<T> Rotation;
    TVector<T> Translation;
    // Must start at one: a zero scale would make a default-constructed transform collapse every
    // point onto its translation.
    TVector<T> Scale3D = TVector<T>(1, 1, 1);
};

template <typename T> inline const TTransform<T> TTransform<T>::Identity{};
} // namespace UE::Math
