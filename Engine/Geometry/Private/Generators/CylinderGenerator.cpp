#include "Generators/CylinderGenerator.h"

#include <algorithm>
#include <cmath>

namespace UE::Geometry
{
FMeshShapeGenerator& FCylinderGenerator::Generate()
{
    const int32_t Slices = std::max(AngleSamples, 3);
    const int32_t Rings = std::max(LengthSamples, 0) + 2;
    Vertices.clear();
    UVs.clear();
    UVParentVertex.clear();
    Normals.clear();
    NormalParentVertex.clear();
    Triangles.clear();
    TriangleUVs.clear();
    TriangleNormals.clear();
    TrianglePolygroupIDs.clear();

    // Slope of the side: its normal leans towards +Z when the cylinder narrows upward.
    const double DeltaR = Radius[0] - Radius[1];
    const double SlopeLength = std::sqrt(DeltaR * DeltaR + Height * Height);
    const double NormalXY = SlopeLength > 0 ? Height / SlopeLength : 1.0, NormalZ = SlopeLength > 0 ? DeltaR / SlopeLength : 0.0;

    std::vector<int32_t> RingStart(static_cast<size_t>(Rings));
    std::vector<int32_t> RingUVStart(static_cast<size_t>(Rings)), RingNormalStart(static_cast<size_t>(Rings));
    for (int32_t Ring = 0; Ring < Rings; ++Ring)
    {
        const double T = double(Ring) / double(Rings - 1);
        const double R = Radius[0] + (Radius[1] - Radius[0]) * T;
        RingStart[size_t(Ring)] = int32_t(Vertices.size());
        for (int32_t Slice = 0; Slice < Slices; ++Slice)
        {
            const double Angle = 2.0 * UE_DOUBLE_PI * double(Slice) / double(Slices);
            AppendVertex(FVector3d(R * std::cos(Angle), R * std::sin(Angle), Height * T));
        }
        RingUVStart[size_t(Ring)] = int32_t(UVs.size());
        RingNormalStart[size_t(Ring)] = int32_t(Normals.size());
        for (int32_t Column = 0; Column <= Slices; ++Column)
        {
            const double Angle = 2.0 * UE_DOUBLE_PI * double(Column) / double(Slices);
            const int32_t Vid = RingStart[size_t(Ring)] + Column % Slices;
            AppendUV(FVector2f(float(Column) / float(Slices), float(T)), Vid);
            if (Column < Slices) AppendNormal(FVector3f(float(NormalXY * std::cos(Angle)), float(NormalXY * std::sin(Angle)), float(NormalZ)), Vid);
        }
    }
    int32_t Group = 0;
    const int32_t SideGroup = Group++;
    for (int32_t Ring = 0; Ring + 1 < Rings; ++Ring)
    {
        for (int32_t Slice = 0; Slice < Slices; ++Slice)
        {
            const int32_t Next = (Slice + 1) % Slices;
            const int32_t A = RingStart[size_t(Ring)] + Slice, B = RingStart[size_t(Ring)] + Next;
            const int32_t C = RingStart[size_t(Ring + 1)] + Slice, D = RingStart[size_t(Ring + 1)] + Next;
            const int32_t UA = RingUVStart[size_t(Ring)] + Slice, UB = UA + 1, UC = RingUVStart[size_t(Ring + 1)] + Slice, UD = UC + 1;
            const int32_t NA = RingNormalStart[size_t(Ring)] + Slice, NB = RingNormalStart[size_t(Ring)] + Next;
            const int32_t NC = RingNormalStart[size_t(Ring + 1)] + Slice, ND = RingNormalStart[size_t(Ring + 1)] + Next;
            const int32_t QuadGroup = bPolygroupPerQuad ? Group++ : SideGroup;
            // Outward: counter-clockwise slices seen from +Z run A -> B, the upper ring sits above.
            AppendTriangle(FIndex3i(A, C, B), FIndex3i(UA, UC, UB), FIndex3i(NA, NC, NB), QuadGroup);
            AppendTriangle(FIndex3i(B, C, D), FIndex3i(UB, UC, UD), FIndex3i(NB, NC, ND), QuadGroup);
        }
    }
    if (bCapped)
    {
        for (int32_t End = 0; End < 2; ++End)
        {
            const int32_t Ring = End == 0 ? 0 : Rings - 1;
            const double Z = End == 0 ? 0.0 : Height;
            const FVector3f CapNormal(0, 0, End == 0 ? -1.0f : 1.0f);
            const int32_t Center = AppendVertex(FVector3d(0, 0, Z));
            const int32_t CenterUV = AppendUV(FVector2f(0.5f, 0.5f), Center);
            const int32_t CenterNormal = AppendNormal(CapNormal, Center);
            std::vector<int32_t> RimUV(static_cast<size_t>(Slices)), RimNormal(static_cast<size_t>(Slices));
            for (int32_t Slice = 0; Slice < Slices; ++Slice)
            {
                const double Angle = 2.0 * UE_DOUBLE_PI * double(Slice) / double(Slices);
                const int32_t Vid = RingStart[size_t(Ring)] + Slice;
                RimUV[size_t(Slice)] = AppendUV(FVector2f(0.5f + 0.5f * float(std::cos(Angle)), 0.5f + 0.5f * float(std::sin(Angle))), Vid);
                RimNormal[size_t(Slice)] = AppendNormal(CapNormal, Vid);
            }
            const int32_t CapGroup = Group++;
            for (int32_t Slice = 0; Slice < Slices; ++Slice)
            {
                const int32_t Next = (Slice + 1) % Slices;
                const int32_t A = RingStart[size_t(Ring)] + Slice, B = RingStart[size_t(Ring)] + Next;
                // Top cap faces +Z: clockwise seen from above, so centre, next, this; the bottom the other way.
                if (End == 1)
                {
                    AppendTriangle(FIndex3i(Center, B, A), FIndex3i(CenterUV, RimUV[size_t(Next)], RimUV[size_t(Slice)]),
                                   FIndex3i(CenterNormal, RimNormal[size_t(Next)], RimNormal[size_t(Slice)]), CapGroup);
                }
                else
                {
                    AppendTriangle(FIndex3i(Center, A, B), FIndex3i(CenterUV, RimUV[size_t(Slice)], RimUV[size_t(Next)]),
                                   FIndex3i(CenterNormal, RimNormal[size_t(Slice)], RimNormal[size_t(Next)]), CapGroup);
                }
            }
        }
    }
    FinishOrientation();
    return *this;
}

FMeshShapeGenerator& FRectangleMeshGenerator::Generate()
{
    const int32_t NU = std::max(WidthVertexCount, 2), NV = std::max(HeightVertexCount, 2);
    SetBufferSizes(NU * NV, 2 * (NU - 1) * (NV - 1), NU * NV, NU * NV);
    const double MaxDim = std::max(std::abs(Width), std::abs(Height));
    const float UScale = bScaleUVByAspectRatio && MaxDim > 0 ? float(std::abs(Width) / MaxDim) : 1.0f;
    const float VScale = bScaleUVByAspectRatio && MaxDim > 0 ? float(std::abs(Height) / MaxDim) : 1.0f;
    for (int32_t J = 0; J < NV; ++J)
    {
        for (int32_t I = 0; I < NU; ++I)
        {
            const int32_t V = J * NU + I;
            FVector3d P = Origin;
            P[IndicesMap.A] += Width * (double(I) / double(NU - 1) - 0.5);
            P[IndicesMap.B] += Height * (double(J) / double(NV - 1) - 0.5);
            SetVertex(V, P);
            SetUV(V, FVector2f(float(I) / float(NU - 1) * UScale, float(J) / float(NV - 1) * VScale), V);
            SetNormal(V, Normal, V);
        }
    }
    int32_t Tri = 0, Group = 0;
    const FVector3d Facing(Normal);
    for (int32_t J = 0; J + 1 < NV; ++J)
    {
        for (int32_t I = 0; I + 1 < NU; ++I)
        {
            const int32_t A = J * NU + I, B = A + 1, C = A + NU, D = C + 1;
            FIndex3i T0(A, C, B), T1(B, C, D);
            // Choose the winding whose normal (C - A) x (B - A) points along Normal.
            const FVector3d& PA = Vertices[size_t(A)];
            if ((((Vertices[size_t(B)] - PA) ^ (Vertices[size_t(C)] - PA)) | Facing) < 0)
            {
                T0 = FIndex3i(A, B, C);
                T1 = FIndex3i(B, D, C);
            }
            const int32_t QuadGroup = bSinglePolygroup ? 0 : Group++;
            for (const FIndex3i& T : {T0, T1})
            {
                SetTriangle(Tri, T);
                SetTriangleUVs(Tri, T);
                SetTriangleNormals(Tri, T);
                SetTrianglePolygroup(Tri, QuadGroup);
                ++Tri;
            }
        }
    }
    FinishOrientation();
    return *this;
}
} // namespace UE::Geometry
