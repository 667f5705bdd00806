#pragma once

// FDynamicMeshOperator: one background computation that produces a dynamic mesh and the transform
// it is shown at. A factory makes a fresh operator, with a snapshot of its settings, on the game
// thread for every computation; CalculateResult then runs on a worker and must read only that
// snapshot. IDynamicMeshOperatorFactory is the source of operators for a background preview.

#include "CoreMinimal.h"
#include "DynamicMesh/DynamicMesh3.h"
#include "TransformTypes.h"
#include "Util/ProgressCancel.h"

#include <memory>

enum class EGeometryResultType : uint8
{
    InProgress = 0,
    Success = 1,
    PartialResult = 2,
    Failure = 3,
    Cancelled = 4,
};

/** How a computation ended. */
struct FGeometryResult
{
    EGeometryResultType Result = EGeometryResultType::InProgress;

    FGeometryResult() = default;
    explicit FGeometryResult(EGeometryResultType Type) : Result(Type) {}
    bool HasFailed() const { return Result == EGeometryResultType::Failure; }
    bool WasCancelled() const { return Result == EGeometryResultType::Cancelled; }
    bool HasResult() const { return Result == EGeometryResultType::Success || Result == EGeometryResultType::PartialResult; }
};

/** A finished computation's mesh and transform, handed over by value. */
struct FDynamicMeshOpResult
{
    std::unique_ptr<UE::Geometry::FDynamicMesh3> Mesh;
    UE::Geometry::FTransformSRT3d Transform;
};

class FDynamicMeshOperator
{
public:
    FDynamicMeshOperator() : ResultMesh(std::make_unique<UE::Geometry::FDynamicMesh3>()) {}
    virtual ~FDynamicMeshOperator() = default;

    virtual void SetResultTransform(const UE::Geometry::FTransformSRT3d& Transform) { ResultTransform = Transform; }
    virtual void SetResultInfo(const FGeometryResult& Info) { ResultInfo = Info; }

    /** Fills ResultMesh (and the transform, info); Progress may be null. Runs on a worker thread. */
    virtual void CalculateResult(FProgressCancel* Progress) = 0;

    /** The result mesh, or null after ExtractResult. */
    const UE::Geometry::FDynamicMesh3* GetResultMesh() const { return ResultMesh.get(); }
    const UE::Geometry::FTransformSRT3d& GetResultTransform() const { return ResultTransform; }
    const FGeometryResult& GetResultInfo() const { return ResultInfo; }
    /** Moves the mesh out; the operator then holds none. */
    std::unique_ptr<UE::Geometry::FDynamicMesh3> ExtractResult() { return std::move(ResultMesh); }

protected:
    std::unique_ptr<UE::Geometry::FDynamicMesh3> ResultMesh;
    UE::Geometry::FTransformSRT3d ResultTransform;
    FGeometryResult ResultInfo;
};

class IDynamicMeshOperatorFactory
{
public:
    virtual ~IDynamicMeshOperatorFactory() = default;
    /** A new operator with a snapshot of the current settings; called on the game thread. */
    virtual std::unique_ptr<FDynamicMeshOperator> MakeNewOperator() = 0;
};
