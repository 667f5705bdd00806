// Forward declarations and the engine's names for the math value types.
// Every type here is a template over its scalar; the F-names pick the scalar.
#pragma once

namespace UE::Math
{
// Lets headers name the math types without including their definitions. The templates are declared
// first because the aliases below instantiate their names with double or float. An unsuffixed name
// and its d-suffixed partner are one type, so overloading a function on both FVector and FVector3d
// is a redefinition, while the f-suffixed names are separate types. Pointers, references and
// function declarations work with these alone; a by-value member or a member access needs the full
// header.
template <typename T> struct TVector;
template <typename T> struct TVector2;
template <typename T> struct TVector4;
template <typename T> struct TQuat;
template <typename T> struct TRotator;
template <typename T> struct TMatrix;
template <typename T> struct TPlane;
template <typename T> struct TTransform;
template <typename T> struct TBox;
template <typename T> struct TBox2;
template <typename T> struct TRay;
} // namespace UE::Math

using FVector = UE::Math::TVector<double>;
using FVector3d = UE::Math::TVector<double>;
using FVector3f = UE::Math::TVector<float>;
using FVector2D = UE::Math::TVector2<double>;
using FVector2d = UE::Math::TVector2<double>;
using FVector2f = UE::Math::TVector2<float>;
using FVector4 = UE::Math::TVector4<double>;
using FVector4d = UE::Math::TVector4<double>;
using FVector4f = UE::Math::TVector4<float>;
using FQuat = UE::Math::TQuat<double>;
using FQuat4d = UE::Math::TQuat<double>;
using FQuat4f = UE::Math::TQuat<float>;
using FRotator = UE::Math::TRotator<double>;
using FRotator3d = UE::Math::TRotator<double>;
using FRotator3f = UE::Math::TRotator<float>;
using FMatrix = UE::Math::TMatrix<double>;
using FMatrix44d = UE::Math::TMatrix<double>;
using FMatrix44f = UE::Math::TMatrix<float>;
using FPlane = UE::Math::TPlane<double>;
using FPlane4d = UE::Math::TPlane<double>;
using FPlane4f = UE::Math::TPlane<float>;
using FTransform = UE::Math::TTransform<double>;
using FTransform3d = UE::Math::TTransform<double>;
using FTransform3f = UE::Math::TTransform<float>;
using FBox = UE::Math::TBox<double>;
using FBox3d = UE::Math::TBox<double>;
using FBox3f = UE::Math::TBox<float>;
using FBox2D = UE::Math::TBox2<double>;
using FBox2d = UE::Math::TBox2<double>;
using FBox2f = UE::Math::TBox2<float>;
using FRay = UE::Math::TRay<double>;

// These are real structs rather than aliases, so other headers may repeat the declarations;
// writing struct FVector; would clash with the alias above.
struct FIntPoint;
struct FIntVector;
struct FIntVector4;
struct FIntRect;
struct FLinearColor;
struct FColor;
