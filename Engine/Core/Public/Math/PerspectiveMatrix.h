// Projection matrices from view space (X right, Y up, Z forward, centimetres) to clip space, row vectors.
// The reversed-Z forms map the near plane to depth 1 and the far plane (or infinity) to depth 0;
// the renderer uses those. The renderer converts clip space to OpenGL's at the last step.
#pragma once

#include "Math/Matrix.h"

namespace UE::Math
{
// Conventional depth: near plane to 0, far plane to 1. MinZ == MaxZ means an infinite far plane.
template <typename T> struct TPerspectiveMatrix : TMatrix<T>
{
    TPerspectiveMatrix(T HalfFOVX, T HalfFOVY, T MultFOVX, T MultFOVY, T MinZ, T MaxZ)
    {
        const T ZScale = MinZ == MaxZ ? T(1) - T(UE_SMALL_NUMBER) : MaxZ / (MaxZ - MinZ);
        this->M[0][0] = MultFOVX / std::tan(HalfFOVX);
        this->M[1][1] = MultFOVY / std::tan(HalfFOVY);
        this->M[2][2] = ZScale;
        this->M[2][3] = 1;
        this->M[3][2] = -MinZ * ZScale;
        this->M[3][3] = 0;
    }
    // HalfFOV is the horizontal half angle in radians; the vertical one follows from Width / Height.
    TPerspectiveMatrix(T HalfFOV, T Width, T Height, T MinZ, T MaxZ) : TPerspectiveMatrix(HalfFOV, HalfFOV, T(1), Width / Height, MinZ, MaxZ) {}
    TPerspectiveMatrix(T HalfFOV, T Width, T Height, T MinZ) : TPerspectiveMatrix(HalfFOV, HalfFOV, T(1), Width / Height, MinZ, MinZ) {}
};

// Reversed depth: near plane to 1, far plane to 0. MinZ == MaxZ (the default) means an infinite far plane.
template <typename T> struct TReversedZPerspectiveMatrix : TMatrix<T>
{
    TReversedZPerspectiveMatrix(T HalfFOVX, T HalfFOVY, T MultFOVX, T MultFOVY, T MinZ, T MaxZ)
    {
        this->M[0][0] = MultFOVX / std::tan(HalfFOVX);
        this->M[1][1] = MultFOVY / std::tan(HalfFOVY);
        this->M[2][2] = MinZ == MaxZ ? T(0) : MinZ / (MinZ - MaxZ);
        this->M[2][3] = 1;
        this->M[3][2] = MinZ == MaxZ ? MinZ : -MaxZ * MinZ / (MinZ - MaxZ);
        this->M[3][3] = 0;
    }
    TReversedZPerspectiveMatrix(T HalfFOV, T Width, T Height, T MinZ, T MaxZ)
        : TReversedZPerspectiveMatrix(HalfFOV, HalfFOV, T(1), Width / Height, MinZ, MaxZ)
    {
    }
    TReversedZPerspectiveMatrix(T HalfFOV, T Width, T Height, T MinZ) : TReversedZPerspectiveMatrix(HalfFOV, HalfFOV, T(1), Width / Height, MinZ, MinZ) {}
};

// Orthographic: Width and Height are half the visible extents; depth = (Z + ZOffset) * ZScale.
template <typename T> struct TOrthoMatrix : TMatrix<T>
{
    TOrthoMatrix(T Width, T Height, T ZScale, T ZOffset)
    {
        this->M[0][0] = Width ? T(1) / Width : T(1);
        this->M[1][1] = Height ? T(1) / Height : T(1);
        this->M[2][2] = ZScale;
        this->M[3][2] = ZOffset * ZScale;
    }
};

// Orthographic with reversed depth: depth = 1 - (Z + ZOffset) * ZScale.
template <typename T> struct TReversedZOrthoMatrix : TMatrix<T>
{
    TReversedZOrthoMatrix(T Width, T Height, T ZScale, T ZOffset)
    {
        this->M[0][0] = Width ? T(1) / Width : T(1);
        this->M[1][1] = Height ? T(1) / Height : T(1);
        this->M[2][2] = -ZScale;
        this->M[3][2] = T(1) - ZOffset * ZScale;
    }
};
} // namespace UE::Math

using FPerspectiveMatrix = UE::Math::TPerspectiveMatrix<double>;
using FReversedZPerspectiveMatrix = UE::Math::TReversedZPerspectiveMatrix<double>;
using FOrthoMatrix = UE::Math::TOrthoMatrix<double>;
using FReversedZOrthoMatrix = UE::Math::TReversedZOrthoMatrix<double>;
using FPerspectiveMatrix44f = UE::Math::TPerspectiveMatrix<float>;
using FReversedZPerspectiveMatrix44f = UE::Math::TReversedZPerspectiveMatrix<float>;
