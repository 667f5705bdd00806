#pragma once

// The texture benchmarks' surface: a gently waved square sheet of Cells × Cells quads (two
// triangles each) over [0, Extent]², its height Amplitude · sin(x / WaveX) · cos(y / WaveY), with
// one UV element per vertex at UVScale · (x, y) / Extent.

#include "DynamicMesh/DynamicMesh3.h"
#include "DynamicMesh/DynamicMeshAttributeSet.h"

#include <cmath>

struct FWavedSheetShape
{
    int32 Cells = 100;
    double Extent = 1000.0;
    double Amplitude = 20.0;
    double WaveX = 80.0;
    double WaveY = 110.0;
    double UVScale = 1.0;
};

inline UE::Geometry::FDynamicMesh3 MakeWavedSheetMesh(const FWavedSheetShape& Shape)
{
    UE::Geometry::FDynamicMesh3 Result;
    const int32 Cells = Shape.Cells;
    for (int32 J = 0; J <= Cells; ++J)
        for (int32 I = 0; I <= Cells; ++I)
        {
            const double X = Shape.Extent * I / Cells, Y = Shape.Extent * J / Cells;
            Result.AppendVertex(FVector3d(X, Y, Shape.Amplitude * std::sin(X / Shape.WaveX) * std::cos(Y / Shape.WaveY)));
        }
    const auto Vertex = [Cells](int32 I, int32 J) { return J * (Cells + 1) + I; };
    for (int32 J = 0; J < Cells; ++J)
        for (int32 I = 0; I < Cells; ++I)
        {
            Result.AppendTriangle(Vertex(I, J), Vertex(I + 1, J), Vertex(I + 1, J + 1));
            Result.AppendTriangle(Vertex(I, J), Vertex(I + 1, J + 1), Vertex(I, J + 1));
        }
    Result.EnableAttributes();
    UE::Geometry::FDynamicMeshUVOverlay* UVs = Result.Attributes()->PrimaryUV();
    UVs->ClearElements();
    for (int32 VertexID = 0; VertexID < Result.MaxVertexID(); ++VertexID)
    {
        const FVector3d P = Result.GetVertex(VertexID);
        const float UV[2] = {float(Shape.UVScale * P.X / Shape.Extent), float(Shape.UVScale * P.Y / Shape.Extent)};
        UVs->AppendElement(UV);
    }
    for (int32 TriangleID = 0; TriangleID < Result.MaxTriangleID(); ++TriangleID)
        UVs->SetTriangle(TriangleID, Result.GetTriangle(TriangleID));
    return Result;
}
