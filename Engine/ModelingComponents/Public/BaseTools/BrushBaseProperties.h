#pragma once

// UBrushBaseProperties: the settings every brush-driven tool shares (selection and sculpt brushes):
// the brush size relative to the target's bounds, or an explicit radius, and its strength and falloff.
// Tools turn these into a world radius with GetBrushRadius.

#include "InteractiveToolPropertySet.h"

class UBrushBaseProperties : public UInteractiveToolPropertySet
{
    OBJECT_BODY(UBrushBaseProperties, UInteractiveToolPropertySet)

    /** Brush radius as a fraction of the target's largest bounds dimension (0..1, typed up to 10). */
    float BrushSize = 0.25f;
    /** Use BrushRadius instead of the relative size. */
    bool bSpecifyRadius = false;
    /** Radius in world units, when bSpecifyRadius. */
    float BrushRadius = 10.0f;
    float BrushStrength = 0.5f;
    /** 0 hard edge, 1 smooth towards the rim. */
    float BrushFalloffAmount = 0.5f;

    /** The world radius for a target whose bounds' largest dimension is MaxDimension. */
    double GetBrushRadius(double MaxDimension) const
    {
        return bSpecifyRadius ? double(BrushRadius) : double(BrushSize) * MaxDimension * 0.5;
    }
};
