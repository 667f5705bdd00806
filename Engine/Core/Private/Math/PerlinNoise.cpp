// Improved gradient noise over a 256-entry permutation lattice: quintic fade, twelve edge gradients,
// trilinear blend of the eight corner contributions.

#include "Math/PerlinNoise.h"

#include <array>
#include <cmath>
#include <cstdint>

namespace
{
// A fixed shuffle of 0..255, doubled so that lookups never wrap.
const std::array<uint8_t, 512>& Permutation()
{
    static const std::array<uint8_t, 512> Table = [] {
        std::array<uint8_t, 256> Base{};
        for (int I = 0; I < 256; ++I)
            Base[size_t(I)] = uint8_t(I);
        // A fixed linear congruential shuffle: the same table in every process.
        uint32_t State = 0x9E3779B9u;
        for (int I = 255; I > 0; --I)
        {
            State = State * 1664525u + 1013904223u;
            const int J = int((State >> 8) % uint32_t(I + 1));
            std::swap(Base[size_t(I)], Base[size_t(J)]);
        }
        std::array<uint8_t, 512> Doubled{};
        for (int I = 0; I < 512; ++I)
            Doubled[size_t(I)] = Base[size_t(I & 255)];
        return Doubled;
    }();
    return Table;
}

float Fade(float T)
{
    return T * T * T * (T * (T * 6.0f - 15.0f) + 10.0f);
}

float Lerp(float T, float A, float B)
{
    return A + T * (B - A);
}

// The dot product of one of twelve cube-edge gradients with (X, Y, Z).
float Gradient(int Hash, float X, float Y, float Z)
{
    const int H = Hash & 15;
    const float U = H < 8 ? X : Y;
    const float V = H < 4 ? Y : (H == 12 || H == 14 ? X : Z);
    return ((H & 1) == 0 ? U : -U) + ((H & 2) == 0 ? V : -V);
}
}

namespace UE::Math
{
float PerlinNoise3D(const FVector3f& Point)
{
    if (!std::isfinite(Point.X) || !std::isfinite(Point.Y) || !std::isfinite(Point.Z))
        return 0.0f;
    const std::array<uint8_t, 512>& P = Permutation();
    const float FloorX = std::floor(Point.X), FloorY = std::floor(Point.Y), FloorZ = std::floor(Point.Z);
    const int X = int(int64_t(FloorX) & 255), Y = int(int64_t(FloorY) & 255), Z = int(int64_t(FloorZ) & 255);
    const float Fx = Point.X - FloorX, Fy = Point.Y - FloorY, Fz = Point.Z - FloorZ;
    const float U = Fade(Fx), V = Fade(Fy), W = Fade(Fz);

    const int A = P[size_t(X)] + Y, AA = P[size_t(A)] + Z, AB = P[size_t(A + 1)] + Z;
    const int B = P[size_t(X + 1)] + Y, BA = P[size_t(B)] + Z, BB = P[size_t(B + 1)] + Z;
    const float Result = Lerp(W,
                              Lerp(V, Lerp(U, Gradient(P[size_t(AA)], Fx, Fy, Fz), Gradient(P[size_t(BA)], Fx - 1, Fy, Fz)),
                                   Lerp(U, Gradient(P[size_t(AB)], Fx, Fy - 1, Fz), Gradient(P[size_t(BB)], Fx - 1, Fy - 1, Fz))),
                              Lerp(V, Lerp(U, Gradient(P[size_t(AA + 1)], Fx, Fy, Fz - 1), Gradient(P[size_t(BA + 1)], Fx - 1, Fy, Fz - 1)),
                                   Lerp(U, Gradient(P[size_t(AB + 1)], Fx, Fy - 1, Fz - 1),
                                        Gradient(P[size_t(BB + 1)], Fx - 1, Fy - 1, Fz - 1))));
    // The raw sum stays within about ±1.04: clamp so that callers may rely on [-1, 1].
    return Result < -1.0f ? -1.0f : (Result > 1.0f ? 1.0f : Result);
}
}
