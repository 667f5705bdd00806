// FSparseCholesky: the factor L of a symmetric positive definite sparse matrix, P A P^T = L L^T, for
// a given elimination order P, and solves with it for three right-hand sides at once. The pattern of
// L comes from the elimination tree before any number is computed, so a factor that would outgrow
// the caller's entry budget is refused up front instead of exhausting memory. A pivot that is not
// clearly positive (a singular or indefinite matrix) refuses the factor as well; the caller then
// has to solve another way.
#pragma once

#include "Math/Vector.h"
#include "NestedDissectionOrder.h"
#include "SparseSymmetricMatrix.h"

#include <cstdint>
#include <vector>

namespace UE::Geometry
{
enum class ECholeskyStatus : uint8_t
{
    Ok,
    TooLarge,           // the factor would hold more entries than allowed
    NotPositiveDefinite
};

class FSparseCholesky
{
public:
    /** Order lists every row of Matrix once (elimination order). Replaces any earlier factor. Tree,
     *  when given, is the dissection that made Order: its independent parts are factored in parallel. */
    ECholeskyStatus Factor(const FSparseSymmetricMatrix& Matrix, const std::vector<int32_t>& Order, size_t MaxFactorEntries,
                           const std::vector<FDissectionNode>* Tree = nullptr);
    /** Overwrites BX (Size entries, the right-hand sides) with the solution; needs a factor. */
    void Solve(std::vector<FVector3d>& BX) const;
    size_t FactorEntries() const { return Values.size(); }

private:
    void PermuteUpper(const FSparseSymmetricMatrix& Matrix);
    void BuildEliminationTree();
    int32_t RowPattern(int32_t K, std::vector<int32_t>& Flag, std::vector<int32_t>& Stack) const;
    bool CountFactor(size_t MaxFactorEntries);
    bool ComputeFactor(const std::vector<FDissectionNode>* Tree);
    bool FactorPart(const std::vector<FDissectionNode>& Tree, int32_t Node, int32_t Depth, std::vector<int32_t>& Stack);
    bool FactorRows(int32_t Begin, int32_t End, std::vector<int32_t>& Stack);

    int32_t Size = 0;
    std::vector<int32_t> Order, Rank;
    // The permuted matrix's upper triangle by columns.
    std::vector<int32_t> UpperStart, UpperRow;
    std::vector<double> UpperValue;
    std::vector<int32_t> Parent;
    // L by columns, each column's diagonal first.
    std::vector<int32_t> ColumnStart, Rows;
    std::vector<double> Values;
    // Scratch of the numeric pass, indexed by row: parts factored in parallel touch disjoint rows.
    std::vector<int32_t> Filled, Flag;
    std::vector<double> Work;
};
} // namespace UE::Geometry
