#pragma once

// FCSGMeshesOp: one background boolean of several meshes. The inputs are placed in world space by
// their transforms; the first is combined with each of the others in turn, and the result is
// expressed relative to ResultFrame. The result is PartialResult when edges along the cut stay open
// or the boolean reports it broken (closed inputs that gave no closed solid); the mesh is still given,
// to show where it broke, and Message says what is wrong.

#include "ModelingOperators.h"
#include "Operations/Boolean/MeshBoolean.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

/** The inputs brought into the result's space, made by the first operator that needs them and shared
    by the later ones of the same tool (the inputs and their transforms do not change meanwhile). */
struct FCSGPlacedInputs
{
    std::once_flag Once;
    std::vector<std::shared_ptr<const UE::Geometry::FDynamicMesh3>> Meshes;
};

class FCSGMeshesOp : public FDynamicMeshOperator
{
public:
    /** At least two; shared and never changed by the operator. */
    std::vector<std::shared_ptr<const UE::Geometry::FDynamicMesh3>> Meshes;
    std::vector<UE::Geometry::FTransformSRT3d> Transforms;
    UE::Geometry::FTransformSRT3d ResultFrame;
    /** Union, Difference (first minus the rest), DifferenceBA (the rest minus the first) or Intersect. */
    UE::Geometry::EMeshBooleanOperation Operation = UE::Geometry::EMeshBooleanOperation::Difference;
    bool bTryFixHoles = false;
    /** Remove the vertices the cut leaves along straight seams. */
    bool bCollapseEdges = false;
    /** Material id M of input I (I >= 1) becomes MaterialOffsets[I] + M, so that the result can use the
        inputs' material sets one after another; empty keeps every id. */
    std::vector<int32> MaterialOffsets;
    /** Shared between the operators of one tool; may be null (the inputs are then placed anew). */
    std::shared_ptr<FCSGPlacedInputs> PlacedInputs;

    /** The open edges of the result along the cut, as filled by CalculateResult. */
    std::vector<int32> OpenSeamEdges;
    /** What is wrong with a partial result, as the boolean said it; empty otherwise. */
    std::string Message;

    void CalculateResult(FProgressCancel* Progress) override;

private:
    void PlaceInputs();
};
