// FSparseSymmetricMatrix: a symmetric matrix in compressed rows holding both triangles (each row's
// diagonal entry first, present even when zero, then its other columns in no set order), the form the fairing solve assembles once and both of its solvers read: the
// orderings walk its rows as a graph, the factorisation reads its lower triangle, and the iterative
// fallback multiplies by it. Products with three right-hand sides (x, y, z) at once.
#pragma once

#include "Math/Vector.h"

#include <cstdint>
#include <vector>

namespace UE::Geometry
{
struct FSparseSymmetricMatrix
{
    int32_t Size = 0;
    std::vector<int32_t> RowStart; // Size + 1 offsets into Column and Value
    std::vector<int32_t> Column;
    std::vector<double> Value;

    double Diagonal(int32_t Row) const { return Value[size_t(RowStart[size_t(Row)])]; }
    /** Out = this * In; both hold Size entries. Runs serially below a size where threads only cost. */
    void Multiply(const std::vector<FVector3d>& In, std::vector<FVector3d>& Out) const;
};
} // namespace UE::Geometry
