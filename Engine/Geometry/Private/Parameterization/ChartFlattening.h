// FlattenChart: one chart of the patch-based UV generator flattened on its own: the discrete
// exponential map from the chart's geodesic centre (the vertex farthest from its border), falling back
// to a projection onto the chart's mean plane when the map folds; and the measures the generator
// decides by (folded triangles, mean stretch).
#pragma once

#include "DynamicMesh/DynamicMesh3.h"
#include "Parameterization/UVChartPacker.h"

#include <cstdint>
#include <vector>

namespace UE::Geometry::UVCharts
{
struct FFlatChart
{
    FUVChart Chart;               // triangle i is the i-th input triangle
    std::vector<int32_t> Vertices; // mesh vertex of each chart vertex
    int32_t NumFolded = 0;        // UV triangles turned over or collapsed while their 3D triangle has area
    double Distortion = 1.0;      // area-weighted mean of the larger of stretch and inverse shrink
    bool bComplete = false;       // every vertex got coordinates

    bool IsValid() const { return bComplete && NumFolded == 0; }
};

/** Orientation of a UV triangle in the mesh's winding: positive for a triangle laid out as it faces. */
inline double UVOrientation(const FVector2d& A, const FVector2d& B, const FVector2d& C)
{
    return (C.X - A.X) * (B.Y - A.Y) - (C.Y - A.Y) * (B.X - A.X);
}

void FlattenChart(const FDynamicMesh3& Mesh, const std::vector<int32_t>& Triangles, int32_t SmoothingRounds,
                  double SmoothingAlpha, FFlatChart& Out);
} // namespace UE::Geometry::UVCharts
