#pragma once

// Conversions between the engine's math types and the grid library's, and the key-box helpers the
// ModelGrid editor shares between its files.

#include "Math/Box.h"
#include "Math/IntVector.h"
#include "Math/Vector.h"
#include "ZorvaneCore/AxisBox.h"
#include "ZorvaneCore/Vector3.h"
#include "ZorvaneGrid/ModelGrid.h"

#include <cmath>

namespace ModelGridEditorMath
{
inline ZV::Vector3d ToZV(const FVector& V) { return ZV::Vector3d{V.X, V.Y, V.Z}; }
inline ZV::Vector3i ToZV(const FIntVector& V) { return ZV::Vector3i{V.X, V.Y, V.Z}; }
inline FVector FromZV(const ZV::Vector3d& V) { return FVector(V.x, V.y, V.z); }
inline FIntVector FromZV(const ZV::Vector3i& V) { return FIntVector(V.x, V.y, V.z); }
inline FBox FromZV(const ZV::AxisBox3d& B) { return FBox(FromZV(B.Min), FromZV(B.Max)); }
inline ZV::AxisBox3d ToZV(const FBox& B) { return ZV::AxisBox3d(ToZV(B.Min), ToZV(B.Max)); }

/** The grid-local box covering the cells of a key box (empty box for empty keys). */
inline ZV::AxisBox3d KeyBoxToLocalBox(const ZV::ModelGrid& Grid, const ZV::AxisBox3i& Keys)
{
    ZV::AxisBox3d Box = ZV::AxisBox3d::Empty();
    if (!Keys.IsEmpty())
    {
        Box.Contain(Grid.GetCellBox(Keys.Min));
        Box.Contain(Grid.GetCellBox(Keys.Max));
    }
    return Box;
}

/** +1 or -1 on the dominant axis of V (ties go to Z), 0 elsewhere. */
inline FIntVector SnapToDominantAxis(const FVector& V)
{
    const double AX = std::abs(V.X), AY = std::abs(V.Y), AZ = std::abs(V.Z);
    if (AX > AY && AX > AZ)
        return FIntVector(V.X >= 0 ? 1 : -1, 0, 0);
    if (AY > AX && AY > AZ)
        return FIntVector(0, V.Y >= 0 ? 1 : -1, 0);
    return FIntVector(0, 0, V.Z >= 0 ? 1 : -1);
}

inline FVector ToVector(const FIntVector& V) { return FVector(V.X, V.Y, V.Z); }
}
