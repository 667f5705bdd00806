// FFairingSolver: one solve of the fairing energy over a fixed set of free vertices and energy rows,
// repeatable as the weights follow the shape. The first solve factors the normal matrix (sparse
// Cholesky in nested-dissection order); later ones reuse that factor as the preconditioner of
// conjugate gradients on their slightly changed matrix, which then converge in a few steps, and
// factor anew only when that stalls. A matrix that cannot be factored is solved by Jacobi-
// preconditioned conjugate gradients alone.
#pragma once

#include "Operations/Smoothing/MeshSmoothing.h"
#include "SparseCholesky.h"
#include "SparseConjugateGradient.h"

#include <cstdint>
#include <vector>

namespace UE::Geometry
{
class FFairingSolver
{
public:
    FFairingSolver(const FMeshFairingOptions& InOptions, std::vector<double> InAnchor, FProgressCancel* InProgress)
        : Options(InOptions), Anchor(std::move(InAnchor)), Progress(InProgress)
    {
    }

    /** X holds the free vertices' positions (as the mesh has them) on entry, the faired ones on return. */
    ESolveOutcome Solve(const FDynamicMesh3& Mesh, const std::vector<int32_t>& Rows, const std::vector<int32_t>& FreeIndex,
                        std::vector<FVector3d>& X, int32_t& IterationsOut);

private:
    bool Refactor(const FSparseSymmetricMatrix& M, const std::vector<FVector3d>& Points);

    const FMeshFairingOptions& Options;
    std::vector<double> Anchor;
    FProgressCancel* Progress;
    FSparseCholesky Factor;
    bool bHasFactor = false;
};
} // namespace UE::Geometry
