// The fairing energy of a vertex set as a linear system: each energy row (a scaled Laplacian of one
// vertex, or for the third order the difference of two neighbours' Laplacians) written over the free vertices plus a constant part from the held ones, and the normal
// matrix A^T A + diag(anchors) with its right-hand side, assembled once per solve.
#pragma once

#include "Operations/Smoothing/LaplacianWeights.h"
#include "SparseSymmetricMatrix.h"

#include <cstdint>
#include <vector>

namespace UE::Geometry
{
struct FFairingSystem
{
    std::vector<int32_t> RowStart, EntryFree;
    std::vector<double> EntryCoeff;
    std::vector<FVector3d> RowConstant;
    std::vector<int32_t> ColumnStart, ColumnRow;
    std::vector<double> ColumnCoeff;
};

/** FreeIndex maps a vertex id to its free index, -1 for held vertices. Order 1 and 2: one row per
    vertex of L, its scaled Laplacian. Order 3: one row per edge between two vertices of L of which
    one at least has free neighbours, the weighted difference of its ends' Laplacians. */
void BuildFairingSystem(const FDynamicMesh3& Mesh, const FLaplacianWeights& L, const std::vector<int32_t>& FreeIndex, int32_t FreeCount, int32_t Order,
                        FFairingSystem& S);

/** Matrix = A^T A + diag(Anchor); B = -A^T c + Anchor * Start, where Start are the free positions now. */
void AssembleNormalEquations(const FFairingSystem& S, const std::vector<double>& Anchor, const std::vector<FVector3d>& Start,
                             FSparseSymmetricMatrix& Matrix, std::vector<FVector3d>& B);
} // namespace UE::Geometry
