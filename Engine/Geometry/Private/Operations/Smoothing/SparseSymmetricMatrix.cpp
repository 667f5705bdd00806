// Products of the symmetric sparse matrix (see SparseSymmetricMatrix.h).
#include "SparseSymmetricMatrix.h"

#include "Async/ParallelFor.h"

namespace UE::Geometry
{
namespace
{
// Below this many stored entries a product takes a few microseconds: handing chunks to workers costs
// more than it saves (the workers' yielding once dominated the whole solve).
constexpr size_t ParallelEntryThreshold = 400000;
constexpr int32_t RowsPerChunk = 2048;
} // namespace

void FSparseSymmetricMatrix::Multiply(const std::vector<FVector3d>& In, std::vector<FVector3d>& Out) const
{
    const auto Row = [&](int32_t R) {
        FVector3d Sum(0, 0, 0);
        for (int32_t K = RowStart[size_t(R)]; K < RowStart[size_t(R) + 1]; ++K) Sum += In[size_t(Column[size_t(K)])] * Value[size_t(K)];
        Out[size_t(R)] = Sum;
    };
    if (Value.size() < ParallelEntryThreshold)
    {
        for (int32_t R = 0; R < Size; ++R) Row(R);
        return;
    }
    ParallelFor("SparseSymmetricMultiply", Size, RowsPerChunk, Row);
}
} // namespace UE::Geometry
