#include "Generators/SphereGenerator.h"

#include <algorithm>
#include <cmath>

namespace UE::Geometry
{
FMeshShapeGenerator& FSphereGenerator::Generate()
{
    const int32_t Rings = std::max(NumPhi, 3), Slices = std::max(NumTheta, 3);
    const int32_t InnerRings = Rings - 2;
    const int32_t NumVertices = InnerRings * Slices + 2;
    const int32_t NumTriangles = 2 * Slices * InnerRings;
    const int32_t NumUVs = 2 * Slices + InnerRings * (Slices + 1);
    SetBufferSizes(NumVertices, NumTriangles, NumUVs, NumVertices);

    // Vertex 0 is the north pole (+Z), then the rings from north to south, then the south pole.
    const int32_t North = 0, South = NumVertices - 1;
    const auto RingVertex = [Slices](int32_t Ring, int32_t Slice) { return 1 + Ring * Slices + (Slice % Slices); };
    const auto PositionAt = [this](double Phi, double Theta) {
        return FVector3d(Radius * std::sin(Phi) * std::cos(Theta), Radius * std::sin(Phi) * std::sin(Theta), Radius * std::cos(Phi));
    };
    SetVertex(North, FVector3d(0, 0, Radius));
    SetVertex(South, FVector3d(0, 0, -Radius));
    for (int32_t Ring = 0; Ring < InnerRings; ++Ring)
    {
        const double Phi = UE_DOUBLE_PI * double(Ring + 1) / double(Rings - 1);
        for (int32_t Slice = 0; Slice < Slices; ++Slice)
        {
            SetVertex(RingVertex(Ring, Slice), PositionAt(Phi, 2.0 * UE_DOUBLE_PI * double(Slice) / double(Slices)));
        }
    }
    for (int32_t V = 0; V < NumVertices; ++V)
    {
        const FVector3d N = Vertices[size_t(V)].GetSafeNormal(UE_DOUBLE_SMALL_NUMBER, FVector3d(0, 0, 1));
        SetNormal(V, FVector3f(N), V);
    }

    // UVs: the ring rows (with a doubled seam column), then one pole UV per pole triangle.
    const auto RingUV = [Slices](int32_t Ring, int32_t Column) { return Ring * (Slices + 1) + Column; };
    const int32_t NorthUVs = InnerRings * (Slices + 1), SouthUVs = NorthUVs + Slices;
    for (int32_t Ring = 0; Ring < InnerRings; ++Ring)
    {
        const float V = float(Ring + 1) / float(Rings - 1);
        for (int32_t Column = 0; Column <= Slices; ++Column)
        {
            SetUV(RingUV(Ring, Column), FVector2f(float(Column) / float(Slices), V), RingVertex(Ring, Column));
        }
    }
    for (int32_t Slice = 0; Slice < Slices; ++Slice)
    {
        const float U = (float(Slice) + 0.5f) / float(Slices);
        SetUV(NorthUVs + Slice, FVector2f(U, 0.0f), North);
        SetUV(SouthUVs + Slice, FVector2f(U, 1.0f), South);
    }

    // Triangles wound outward (normal = (C - A) x (B - A)): around +Z, each goes from a slice to the previous one.
    int32_t Tri = 0, Group = 0;
    const auto Emit = [&](const FIndex3i& T, const FIndex3i& UV, int32_t PolyGroup) {
        SetTriangle(Tri, T);
        SetTriangleUVs(Tri, UV);
        SetTriangleNormals(Tri, T);
        SetTrianglePolygroup(Tri, PolyGroup);
        ++Tri;
    };
    for (int32_t Slice = 0; Slice < Slices; ++Slice)
    {
        Emit(FIndex3i(North, RingVertex(0, Slice + 1), RingVertex(0, Slice)), FIndex3i(NorthUVs + Slice, RingUV(0, Slice + 1), RingUV(0, Slice)),
             bPolygroupPerQuad ? Group++ : 0);
    }
    for (int32_t Ring = 0; Ring + 1 < InnerRings; ++Ring)
    {
        for (int32_t Slice = 0; Slice < Slices; ++Slice)
        {
            const int32_t A = RingVertex(Ring, Slice), B = RingVertex(Ring, Slice + 1);
            const int32_t C = RingVertex(Ring + 1, Slice), D = RingVertex(Ring + 1, Slice + 1);
            const int32_t UA = RingUV(Ring, Slice), UB = RingUV(Ring, Slice + 1), UC = RingUV(Ring + 1, Slice), UD = RingUV(Ring + 1, Slice + 1);
            const int32_t QuadGroup = bPolygroupPerQuad ? Group++ : 0;
            Emit(FIndex3i(A, B, C), FIndex3i(UA, UB, UC), QuadGroup);
            Emit(FIndex3i(B, D, C), FIndex3i(UB, UD, UC), QuadGroup);
        }
    }
    const int32_t LastRing = InnerRings - 1;
    for (int32_t Slice = 0; Slice < Slices; ++Slice)
    {
        Emit(FIndex3i(South, RingVertex(LastRing, Slice), RingVertex(LastRing, Slice + 1)),
             FIndex3i(SouthUVs + Slice, RingUV(LastRing, Slice), RingUV(LastRing, Slice + 1)), bPolygroupPerQuad ? Group++ : 0);
    }
    FinishOrientation();
    return *this;
}
} // namespace UE::Geometry
