// Small predicates of the solidifier's band stage: lock-free updates of shared voxel data, and
// whether a triangle crosses the segment between two neighbouring voxel centres.
#pragma once

#include "Math/Vector.h"
#include "SolidifyGrid.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace UE::Geometry::Solidify
{
inline void AtomicSetBit(FVoxelMask& Mask, int32_t Offset)
{
    std::atomic_ref<uint64_t> Word(Mask[size_t(Offset >> 6)]);
    const uint64_t Bit = uint64_t(1) << (Offset & 63);
    if ((Word.load(std::memory_order_relaxed) & Bit) == 0) Word.fetch_or(Bit, std::memory_order_relaxed);
}

inline void AtomicMin(float& Target, float Value)
{
    std::atomic_ref<float> Slot(Target);
    float Current = Slot.load(std::memory_order_relaxed);
    while (Value < Current && !Slot.compare_exchange_weak(Current, Value, std::memory_order_relaxed)) {}
}

// Whether a triangle crosses the segment from a voxel centre to its +axis neighbour. Deliberately
// generous at the triangle's edges and at the segment's ends: a crossing missed between two
// triangles would join the two sides of the surface, while an extra one only splits a side in two.
struct FAxisCrossing
{
    FVector3d A, B, C, Normal;
    double Length;
    double EdgeTolerance;

    FAxisCrossing(const FVector3d& InA, const FVector3d& InB, const FVector3d& InC, double InLength)
        : A(InA), B(InB), C(InC), Normal((InB - InA) ^ (InC - InA)), Length(InLength)
    {
        const double Scale = std::max({(B - A).SquaredLength(), (C - A).SquaredLength(), (C - B).SquaredLength()});
        EdgeTolerance = 1e-9 * Scale;
    }

    bool Crosses(const FVector3d& P, int32_t Axis) const
    {
        const double NA = Normal[Axis];
        if (std::abs(NA) <= 1e-14 * Normal.Length()) return false; // parallel to the segment
        const int32_t U = (Axis + 1) % 3, V = (Axis + 2) % 3;
        const auto Edge = [&](const FVector3d& X, const FVector3d& Y) {
            return (Y[U] - X[U]) * (P[V] - X[V]) - (Y[V] - X[V]) * (P[U] - X[U]);
        };
        const double E0 = Edge(A, B), E1 = Edge(B, C), E2 = Edge(C, A);
        const bool bInside = (E0 >= -EdgeTolerance && E1 >= -EdgeTolerance && E2 >= -EdgeTolerance) ||
                             (E0 <= EdgeTolerance && E1 <= EdgeTolerance && E2 <= EdgeTolerance);
        if (!bInside) return false;
        const double T = (Normal | (A - P)) / NA;
        return T >= -1e-7 * Length && T <= Length * (1.0 + 1e-7);
    }
};
} // namespace UE::Geometry::Solidify
