/*
 * Replays the operation list of a cell transform as steps of an engine transform sequence, one
 * appended step per translate, rotate or scale, in the stored order.
 */
#include "ZVCellTransformConversion.h"

#include <algorithm>

using namespace UE::Geometry;

void ConvertCellTransformToSequence(const ZV::ModelGridCellTransform& CellTransform, FTransformSequence3d& OutSequence)
{
    using EOperation = ZV::ModelGridCellTransform::EOperation;
    // The count is capped at MaxOperations, and zero or less appends nothing. OutSequence is not
    // cleared here, so new steps follow whatever it already holds.
    const int Count = std::min<int>(CellTransform.NumOperations, ZV::ModelGridCellTransform::MaxOperations);
    for (int Index = 0; Index < Count; ++Index)
    {
        const ZV::ModelGridCellTransform::Operation& Op = CellTransform.Operations[Index];
        const FVector3d XYZ(Op.X, Op.Y, Op.Z);
        switch (Op.Kind)
        {
        case EOperation::Translate:
            OutSequence.Append(FTransformSRT3d(FQuat::Identity, XYZ, FVector3d(1, 1, 1)));
            break;
        case EOperation::Rotate:
            OutSequence.Append(FTransformSRT3d(FQuat(Op.X, Op.Y, Op.Z, Op.W), FVector3d(0, 0, 0), FVector3d(1, 1, 1)));
            break;
        case EOperation::Scale:
            OutSequence.Append(FTransformSRT3d(FQuat::Identity, FVector3d(0, 0, 0), XYZ));
            break;
        default:
            break;
        }
    }
}
