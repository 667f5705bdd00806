// Smoothing and fairing of a set of vertices of a dynamic mesh; every other vertex stays where it is.
//
// FMeshSmoothing::Smooth moves each vertex part of the way to its weighted one-ring average, a number
// of times (explicit Laplacian smoothing, all vertices at once from the previous positions).
// FMeshSmoothing::Fair solves for the positions of the set that make the surface as smooth as
// possible with the rest held: Order 1 makes it a membrane (harmonic: L x = 0 on the set), Order 2 a
// thin plate (the squared Laplacian is least over the set and its first ring, so the patch meets the
// held surface with matching slope), Order 3 curvature-continuous (the squared gradient of the
// Laplacian is least over the set and its first two rings, so the patch meets the held surface with
// matching curvature as well). Anchor weights pull vertices towards where they are now, which
// makes Order 1 an implicit smoothing step of strength 1 / anchor.
// The systems are assembled once as a sparse matrix and solved directly by a sparse Cholesky factor
// in a fill-reducing order (exact up to rounding, whatever the mesh's scale or conditioning);
// preconditioned conjugate gradients confirm the result against Tolerance and take over for systems
// that cannot be factored (singular ones, or ones whose factor would be too large). With several
// weight rounds, each later round reuses the first factor to precondition its changed system.
// Positions are written only when the work finished; a cancel or a failure of the first round
// leaves the mesh as it was, a failure of a later round leaves the rounds before it.
#pragma once

#include "DynamicMesh/DynamicMesh3.h"
#include "Operations/Smoothing/LaplacianWeights.h"
#include "Util/ProgressCancel.h"

#include <cstdint>
#include <vector>

namespace UE::Geometry
{
enum class EMeshSmoothingStatus : uint8_t
{
    Ok,
    InvalidInput, // a vertex that is not in the mesh, a non-finite position or option
    Cancelled,
    NotConverged // the solver stopped at its iteration limit; the mesh is unchanged
};

struct FMeshSmoothingOptions
{
    ELaplacianWeightType WeightType = ELaplacianWeightType::Uniform;
    /** Share of the way to the one-ring average moved per iteration, in [0, 1]. */
    double Speed = 0.5;
    int32_t Iterations = 10;
};

struct FMeshFairingOptions
{
    ELaplacianWeightType WeightType = ELaplacianWeightType::Uniform;
    /** 1: membrane, 2: thin plate, 3: curvature-continuous (the Laplacian itself harmonic). */
    int32_t Order = 2;
    int32_t MaxIterations = 4000;
    /** Relative residual at which the solver stops. */
    double Tolerance = 1e-9;
    /** Solves in a row, each with weights taken from the shape the one before left (cotangent weights
     *  follow the faired shape so); 1 to MaxWeightRounds. Later rounds cost a fraction of the first. */
    int32_t WeightRounds = 1;
    static constexpr int32_t MaxWeightRounds = 16;
};

struct FMeshSmoothingResult
{
    EMeshSmoothingStatus Status = EMeshSmoothingStatus::Ok;
    int32_t SolverIterations = 0;
    bool IsOk() const { return Status == EMeshSmoothingStatus::Ok; }
};

class FMeshSmoothing
{
public:
    static FMeshSmoothingResult Smooth(FDynamicMesh3& Mesh, const std::vector<int32_t>& VertexIDs, const FMeshSmoothingOptions& Options,
                                       FProgressCancel* Progress = nullptr);
    /** AnchorWeights, when given, has one weight (>= 0) per entry of VertexIDs. */
    static FMeshSmoothingResult Fair(FDynamicMesh3& Mesh, const std::vector<int32_t>& VertexIDs, const FMeshFairingOptions& Options,
                                     const std::vector<double>* AnchorWeights = nullptr, FProgressCancel* Progress = nullptr);
    /** One implicit (backward Euler) Laplacian smoothing step of the given strength (> 0). */
    static FMeshSmoothingResult ImplicitSmooth(FDynamicMesh3& Mesh, const std::vector<int32_t>& VertexIDs, double Strength,
                                               ELaplacianWeightType WeightType = ELaplacianWeightType::Uniform, FProgressCancel* Progress = nullptr);
};
} // namespace UE::Geometry
