// A fill-reducing elimination order for the sparse Cholesky factorisation, by geometric nested
// dissection: the unknowns are split at the median of their points along the longest side of their
// bounds, the unknowns of one half that touch the other become the separator and are eliminated last,
// and each half is ordered the same way. On a surface patch of n unknowns this keeps the factor near
// n log n entries, where a banded order grows as n^1.5 and its work as n^2.
#pragma once

#include "Math/Vector.h"
#include "SparseSymmetricMatrix.h"

#include <cstdint>
#include <vector>

namespace UE::Geometry
{
/** One part of the dissection: its rows are Order[Begin, End), of which [SeparatorBegin, End) is
 *  its separator and the rest its two children's rows (none for a leaf, whose rows end at End).
 *  No row of one child touches a row of the other, so the two can be eliminated independently. */
struct FDissectionNode
{
    int32_t Begin = 0, SeparatorBegin = 0, End = 0;
    int32_t Children[2] = {-1, -1};
};

/** Points has one entry per row of Matrix; Order receives every row once, in elimination order, and
 *  Tree (when given) the parts, the whole first. */
void ComputeNestedDissectionOrder(const FSparseSymmetricMatrix& Matrix, const std::vector<FVector3d>& Points, std::vector<int32_t>& Order,
                                  std::vector<FDissectionNode>* Tree = nullptr);
} // namespace UE::Geometry
