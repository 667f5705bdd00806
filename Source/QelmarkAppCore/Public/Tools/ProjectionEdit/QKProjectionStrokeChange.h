#pragma once

// FProjPaintStrokeChange: the undo record of one projection-brush stroke. It lists every texel the
// stroke changed with its colour and projection weight before and after, and replays them through
// the projection tool it targets; once that tool has ended the record does nothing.

#include "InteractiveToolChange.h"
#include "Math/Color.h"

#include <vector>

struct FQKProjectionTexelChange
{
    int32 TexelIndex = -1;
    FLinearColor BeforeColor;
    FLinearColor AfterColor;
    float BeforeWeight = 0.0f;
    float AfterWeight = 0.0f;
};

class FProjPaintStrokeChange : public FToolCommandChange
{
public:
    void Apply(UObject* Object) override;
    void Revert(UObject* Object) override;
    bool HasExpired(UObject*) const override { return false; }
    FString ToString() const override { return "FProjPaintStrokeChange"; }

    std::vector<FQKProjectionTexelChange> Texels;
};
