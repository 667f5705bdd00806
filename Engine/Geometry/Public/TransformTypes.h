// TTransformSRT3: scale, then rotate, then translate, as the geometry code applies transforms to
// meshes (positions, vectors and normals), built from an FTransform. TTransformSequence3: several
// such transforms applied in order.
#pragma once

#include "Math/Quat.h"
#include "Math/Transform.h"
#include "Math/Vector.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace UE::Geometry
{
template <typename T> class TTransformSRT3
{
public:
    using FVec = UE::Math::TVector<T>;
    using FQ = UE::Math::TQuat<T>;

    TTransformSRT3() = default;
    TTransformSRT3(const FQ& InRotation, const FVec& InTranslation, const FVec& InScale = FVec(1, 1, 1))
        : Rotation(InRotation), Translation(InTranslation), Scale3D(InScale)
    {
    }
    TTransformSRT3(const UE::Math::TTransform<T>& Transform)
        : Rotation(Transform.GetRotation()), Translation(Transform.GetTranslation()), Scale3D(Transform.GetScale3D())
    {
    }
    static TTransformSRT3 Identity() { return TTransformSRT3(); }

    const FQ& GetRotation() const { return Rotation; }
    const FVec& GetTranslation() const { return Translation; }
    const FVec& GetScale() const { return Scale3D; }
    void SetRotation(const FQ& Q) { Rotation = Q; }
    void SetTranslation(const FVec& V) { Translation = V; }
    void SetScale(const FVec& S) { Scale3D = S; }
    T GetDeterminant() const { return Scale3D.X * Scale3D.Y * Scale3D.Z; }
    // True when the transform mirrors, so triangles would turn inside out.
    bool ReversesOrientation() const { return GetDeterminant() < T(0); }
    UE::Math::TTransform<T> ToFTransform() const { return UE::Math::TTransform<T>(Rotation, Translation, Scale3D); }

    FVec TransformPosition(const FVec& P) const { return Rotation.RotateVector(Scale3D * P) + Translation; }
    FVec TransformVector(const FVec& V) const { return Rotation.RotateVector(Scale3D * V); }
    FVec TransformVectorNoScale(const FVec& V) const { return Rotation.RotateVector(V); }
    // Normals go through the inverse transpose: divided by the scale, then rotated, then made unit.
    // A zero scale component keeps the normal finite (it turns onto that axis).
    FVec TransformNormal(const FVec& N) const
    {
        const T D = GetDeterminant();
        FVec Cofactor(N.X * Scale3D.Y * Scale3D.Z, N.Y * Scale3D.X * Scale3D.Z, N.Z * Scale3D.X * Scale3D.Y);
        if (D < T(0)) Cofactor = -Cofactor;
        return Rotation.RotateVector(ScaledToUnitMax(Cofactor)).GetSafeNormal();
    }
    FVec InverseTransformPosition(const FVec& P, T Tolerance = T(1e-8)) const
    {
        return SafeDivide(Rotation.UnrotateVector(P - Translation), Tolerance);
    }
    FVec InverseTransformVector(const FVec& V, T Tolerance = T(1e-8)) const { return SafeDivide(Rotation.UnrotateVector(V), Tolerance); }
    FVec InverseTransformNormal(const FVec& N) const
    {
        const FVec Local = Rotation.UnrotateVector(N);
        FVec Scaled(Local.X * Scale3D.X, Local.Y * Scale3D.Y, Local.Z * Scale3D.Z);
        if (GetDeterminant() < T(0)) Scaled = -Scaled;
        return ScaledToUnitMax(Scaled).GetSafeNormal();
    }
    // The inverse (exact for uniform scale); scale components below Tolerance invert to 0.
    TTransformSRT3 Inverse(T Tolerance = T(1e-8)) const
    {
        const FQ InvRotation = Rotation.Inverse();
        const FVec InvScale = SafeReciprocal(Tolerance);
        return TTransformSRT3(InvRotation, InvRotation.RotateVector(-Translation) * InvScale, InvScale);
    }

private:
    // Only the direction of a transformed normal matters, but its length goes with the scale squared:
    // at a scale of 0.01 it falls under GetSafeNormal's zero threshold. Dividing by the largest
    // component first keeps the direction exact at any scale.
    static FVec ScaledToUnitMax(const FVec& V)
    {
        const T Largest = std::max({std::abs(V.X), std::abs(V.Y), std::abs(V.Z)});
        return Largest > T(0) ? V / Largest : V;
    }
    FVec SafeReciprocal(T Tolerance) const
    {
        const auto Inv = [Tolerance](T S) { return std::abs(S) < Tolerance ? T(0) : T(1) / S; };
        return FVec(Inv(Scale3D.X), Inv(Scale3D.Y), Inv(Scale3D.Z));
    }
    FVec SafeDivide(const FVec& V, T Tolerance) const { return V * SafeReciprocal(Tolerance); }

    FQ Rotation;
    FVec Translation = FVec(0, 0, 0);
    FVec Scale3D = FVec(1, 1, 1);
};

template <typename T> class TTransformSequence3
{
public:
    void Append(const TTransformSRT3<T>& Transform) { Transforms.push_back(Transform); }
    void Append(const UE::Math::TTransform<T>& Transform) { Transforms.emplace_back(Transform); }
    int32_t Num() const { return int32_t(Transforms.size()); }
    const std::vector<TTransformSRT3<T>>& GetTransforms() const { return Transforms; }
    // True when the sequence as a whole mirrors.
    bool WillInvert() const
    {
        T D = T(1);
        for (const auto& X : Transforms) D *= X.GetDeterminant();
        return D < T(0);
    }
    UE::Math::TVector<T> TransformPosition(UE::Math::TVector<T> P) const
    {
        for (const auto& X : Transforms) P = X.TransformPosition(P);
        return P;
    }
    UE::Math::TVector<T> TransformVector(UE::Math::TVector<T> V) const
    {
        for (const auto& X : Transforms) V = X.TransformVector(V);
        return V;
    }
    UE::Math::TVector<T> TransformNormal(UE::Math::TVector<T> N) const
    {
        for (const auto& X : Transforms) N = X.TransformNormal(N);
        return N;
    }
    UE::Math::TVector<T> InverseTransformPosition(UE::Math::TVector<T> P) const
    {
        for (auto It = Transforms.rbegin(); It != Transforms.rend(); ++It) P = It->InverseTransformPosition(P);
        return P;
    }

private:
    std::vector<TTransformSRT3<T>> Transforms;
};

using FTransformSRT3d = TTransformSRT3<double>;
using FTransformSRT3f = TTransformSRT3<float>;
using FTransformSequence3d = TTransformSequence3<double>;
} // namespace UE::Geometry
