#pragma once

// What every script library shares: the warnings they write (category LogZorvane, texts beginning
// "[ZVScript:<function>]"), and walks over inclusive integer boxes in script order (Z outermost,
// X innermost) that count in 64 bits, so that a box reaching the ends of the 32-bit range neither
// wraps nor loops forever.

#include "ZVScriptTypes.h"

#include "ZorvaneCore/AxisBox.h"

#include <algorithm>
#include <cstdint>

namespace ZVScript
{
void WarnTargetGridNull(const char* Function);
void WarnTargetMeshNull(const char* Function);
void WarnParameterNull(const char* Function, const char* Parameter);
void WarnDelegateUnbound(const char* Function, const char* Parameter);
void WarnMessage(const char* Function, const char* Message);

/** A box in 64-bit coordinates, so that sums of indices and offsets cannot overflow. */
struct FBox64
{
    int64_t Min[3] = {0, 0, 0};
    int64_t Max[3] = {-1, -1, -1};

    bool IsEmpty() const { return Min[0] > Max[0] || Min[1] > Max[1] || Min[2] > Max[2]; }
    bool Contains(const int64_t P[3]) const
    {
        return P[0] >= Min[0] && P[0] <= Max[0] && P[1] >= Min[1] && P[1] <= Max[1] && P[2] >= Min[2] && P[2] <= Max[2];
    }
};

inline FBox64 ToBox64(const FZVIntBox3& Box)
{
    return {{Box.Min.X, Box.Min.Y, Box.Min.Z}, {Box.Max.X, Box.Max.Y, Box.Max.Z}};
}

inline FBox64 ToBox64(const ZV::AxisBox3i& Box)
{
    return {{Box.Min.x, Box.Min.y, Box.Min.z}, {Box.Max.x, Box.Max.y, Box.Max.z}};
}

inline FBox64 Intersect(const FBox64& A, const FBox64& B)
{
    FBox64 Out;
    for (int Axis = 0; Axis < 3; ++Axis)
    {
        Out.Min[Axis] = std::max(A.Min[Axis], B.Min[Axis]);
        Out.Max[Axis] = std::min(A.Max[Axis], B.Max[Axis]);
    }
    return Out;
}

inline FBox64 Shifted(const FBox64& Box, const int64_t Offset[3])
{
    FBox64 Out = Box;
    for (int Axis = 0; Axis < 3; ++Axis)
    {
        Out.Min[Axis] += Offset[Axis];
        Out.Max[Axis] += Offset[Axis];
    }
    return Out;
}

/** Calls Visit(FIntVector) for every index of Box, Z outermost and X innermost; the box's corners
    are int32 values, so every visited index is one. */
template <typename F>
void ForEachIndexInBox(const FBox64& Box, F&& Visit)
{
    if (Box.IsEmpty())
        return;
    for (int64_t Z = Box.Min[2]; Z <= Box.Max[2]; ++Z)
        for (int64_t Y = Box.Min[1]; Y <= Box.Max[1]; ++Y)
            for (int64_t X = Box.Min[0]; X <= Box.Max[0]; ++X)
                Visit(FIntVector(int32_t(X), int32_t(Y), int32_t(Z)));
}

inline ZV::Vector3i ToKey(const FIntVector& Index)
{
    return ZV::Vector3i(Index.X, Index.Y, Index.Z);
}
} // namespace ZVScript
