// FLaplacianWeights: the one-ring weights of a discrete Laplacian over a set of vertices, in flat
// arrays (compressed rows). Row i holds the neighbours of vertex Rows[i] and their weights, normalised
// to sum to one, so that L(x)_i = sum_j w_ij x_j - x_i. Uniform weights treat every neighbour alike;
// cotangent weights follow the surface's angles (negative ones clamped to zero, falling back to
// uniform where a whole ring clamps away).
#pragma once

#include "DynamicMesh/DynamicMesh3.h"

#include <cstdint>
#include <vector>

namespace UE::Geometry
{
enum class ELaplacianWeightType : uint8_t
{
    Uniform,
    Cotangent
};

struct FLaplacianWeights
{
    std::vector<int32_t> Rows;          // vertex id of each row
    std::vector<int32_t> RowStart;      // Rows.size() + 1 offsets into Neighbours and Weights
    std::vector<int32_t> Neighbours;    // vertex ids
    std::vector<double> Weights;
    std::vector<double> WeightSums;     // per row, before normalising
    std::vector<double> VertexAreas;    // per row: a third of the areas of the vertex's triangles

    /** Builds one row per vertex of VertexIDs (in parallel), from the mesh's current positions. */
    void Build(const FDynamicMesh3& Mesh, const std::vector<int32_t>& VertexIDs, ELaplacianWeightType Type);
    int32_t RowCount() const { return int32_t(Rows.size()); }
};
} // namespace UE::Geometry
