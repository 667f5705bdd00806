// FOrientedBox3d: a box given by a frame (centre and rotation) and half-extents along the frame's axes.
#pragma once

#include "Math/AxisAlignedBox.h"
#include "Math/Frame3.h"

namespace UE::Geometry
{
// Stores a box as a frame plus half-lengths and does its geometry in frame coordinates, where the
// box is axis-aligned and centred on zero: corners are built there and mapped out, while tested
// points are mapped in.
template <typename T> struct TOrientedBox3
{
    TFrame3<T> Frame;
    // Half-lengths, so the default box measures 2 along each axis; a negative value would make
    // Contains reject every point.
    UE::Math::TVector<T> Extents = UE::Math::TVector<T>(1, 1, 1);

    TOrientedBox3() = default;
    TOrientedBox3(const TFrame3<T>& InFrame, const UE::Math::TVector<T>& InExtents) : Frame(InFrame), Extents(InExtents) {}
    TOrientedBox3(const UE::Math::TVector<T>& Center, const UE::Math::TVector<T>& InExtents) : Frame(Center), Extents(InExtents) {}
    explicit TOrientedBox3(const TAxisAlignedBox3<T>& Box) : Frame(Box.Center()), Extents(Box.Extents()) {}

    UE::Math::TVector<T> Center() const { return Frame.Origin; }
    UE::Math::TVector<T> AxisX() const { return Frame.X(); }
    UE::Math::TVector<T> AxisY() const { return Frame.Y(); }
    UE::Math::TVector<T> AxisZ() const { return Frame.Z(); }
    UE::Math::TVector<T> GetAxis(int32_t Index) const { return Frame.GetAxis(Index); }
    // Each side is twice its extent, hence the factor 2 * 2 * 2 = 8: extents (1, 2, 3) give 48.
    T Volume() const { return T(8) * Extents.X * Extents.Y * Extents.Z; }
    // Corner I (0..7): bit 0 picks +X, bit 1 +Y, bit 2 +Z in the frame.
    UE::Math::TVector<T> GetCorner(int32_t I) const
    {
        // For example, I = 5 (binary 101) gives (+X, -Y, +Z).
        const UE::Math::TVector<T> Local((I & 1) ? Extents.X : -Extents.X, (I & 2) ? Extents.Y : -Extents.Y, (I & 4) ? Extents.Z : -Extents.Z);
        return Frame.FromFramePoint(Local);
    }
    bool Contains(const UE::Math::TVector<T>& P) const
    {
        const UE::Math::TVector<T> L = Frame.ToFramePoint(P);
        // The comparisons are inclusive, so points on a face count as inside.
        return std::abs(L.X) <= Extents.X && std::abs(L.Y) <= Extents.Y && std::abs(L.Z) <= Extents.Z;
    }
};

using FOrientedBox3d = TOrientedBox3<double>;
using FOrientedBox3f = TOrientedBox3<float>;
} // namespace UE::Geometry
