#pragma once

// FPlaneCutOp: one background plane cut of a mesh, in the mesh's own space. It keeps the part
// behind the plane (its normal points to the part that goes), optionally fills the holes the cut
// opens, and optionally keeps the other part too, moved away along the normal.

#include "ModelingOperators.h"

#include <memory>

class FPlaneCutOp : public FDynamicMeshOperator
{
public:
    /** The mesh to cut; shared and never changed by the operator. */
    std::shared_ptr<const UE::Geometry::FDynamicMesh3> OriginalMesh;
    FVector3d LocalPlaneOrigin = FVector3d(0, 0, 0);
    FVector3d LocalPlaneNormal = FVector3d(0, 0, 1);
    bool bFillCutHole = true;
    /** Also fill cut borders that end at openings of the mesh (with or without bFillCutHole). */
    bool bFillSpans = false;
    /** Remove the vertices the cut leaves along straight stretches of its border in the plane. */
    bool bSimplifyAlongCut = false;
    /** Keep the part in front of the plane as well, SpacingBetweenHalves further along the normal. */
    bool bKeepBothHalves = false;
    double SpacingBetweenHalves = 0.0;

    /** Cuts a copy of OriginalMesh; the result is Failure without a mesh or with a zero normal,
        Cancelled when Progress asks to stop, and PartialResult when some cut opening could not be filled
        (it is then left open). */
    void CalculateResult(FProgressCancel* Progress) override;

    /** The same cut done at once on Mesh; false when the cut could not run. OutFillFailed (may be null)
        is set when bFillHoles was asked and some opening stayed open. */
    static bool CutMesh(UE::Geometry::FDynamicMesh3& Mesh, const FVector3d& Origin, const FVector3d& Normal,
                        bool bFillHoles, bool bFillSpans, bool bSimplify, const std::function<bool()>& CancelF = {},
                        bool* OutFillFailed = nullptr);
};
