#pragma once

// A grid cell's shape transform as the engine's transform sequence.

#include "TransformTypes.h"
#include "ZorvaneGrid/ModelGridCellTransform.h"

/** Appends one transform per operation of CellTransform, in order: a translation, a rotation or a
    scale, each with the other two parts at identity (translations zero, scale one). Operations of
    other kinds append nothing. */
void ConvertCellTransformToSequence(const ZV::ModelGridCellTransform& CellTransform, UE::Geometry::FTransformSequence3d& OutSequence);
