#pragma once

// The undo records of texture edits. Tool-targeted records (texel lists, pixel and brush strokes,
// slot switches) act on the running tool and do nothing once it has ended; material- and
// object-targeted records (base-colour images, material sets) keep working after the tool.

#include "UObject/WeakObjectPtr.h"
#include "Image/Image.h"
#include "InteractiveToolChange.h"
#include "Tools/Common/QKMaterialSets.h"
#include "Tools/TexturePaint/QKTexelChangeList.h"
#include "Tools/TexturePaint/QKTexelColor.h"
#include "UObject/ObjectPtr.h"

#include <vector>


/** Texel list of a paint surface; applied through the tool's ApplyTexelChangeList. */
class FTextureEditChange : public FToolCommandChange
{
public:
    FQKTexelChangeList Changes;
    void Apply(UObject* Object) override;
    void Revert(UObject* Object) override;
    FString ToString() const override { return "FTextureEditChange"; }
};

/** One pixel paint stroke; TexelIndex is a pixel index (Y x width + X). */
class FQKPixelPaint_PixelsChange : public FToolCommandChange
{
public:
    std::vector<FQKTexelColorChange> Changes;
    void Apply(UObject* Object) override;
    void Revert(UObject* Object) override;
    FString ToString() const override { return "FQKPixelPaint_PixelsChange"; }
};

/** One texture paint stroke over surface-cache texels. */
class FQKTexturePaint_BrushColorChange : public FToolCommandChange
{
public:
    /** The stroke's opacity; kept for inspection, not used by Apply or Revert. */
    double Opacity = 1.0;
    std::vector<FQKTexelColorChange> Changes;
    void Apply(UObject* Object) override;
    void Revert(UObject* Object) override;
    FString ToString() const override { return "FQKTexturePaint_BrushColorChange"; }
};

/** A material's base-colour image before and after a commit. Author is the tool run that made the
    record, if a texture-edit tool made it: a running tool keeps its working copy only for its own
    records and reloads it from the image for any other. */
class FQKZVMaterialBaseColorChangeBase : public FToolCommandChange
{
public:
    FImage Before;
    FImage After;
    TWeakObjectPtr<UObject> Author;
    void Apply(UObject* Object) override { SetImage(Object, After); }
    void Revert(UObject* Object) override { SetImage(Object, Before); }

private:
    void SetImage(UObject* Object, const FImage& Image) const;
};

class FQKRuntime_ZVMaterialBaseColorChange : public FQKZVMaterialBaseColorChangeBase
{
public:
    FString ToString() const override { return "FQKRuntime_ZVMaterialBaseColorChange"; }
};

class FQKTextureUtility_ZVMaterialBaseColorChange : public FQKZVMaterialBaseColorChangeBase
{
public:
    FString ToString() const override { return "FQKTextureUtility_ZVMaterialBaseColorChange"; }
};

/** The edited slot of a running texture-edit tool. */
class FQKRuntime_MaterialSwitchChange : public FToolCommandChange
{
public:
    int32 OldIndex = 0;
    int32 NewIndex = 0;
    void Apply(UObject* Object) override;
    void Revert(UObject* Object) override;
    FString ToString() const override { return "FQKRuntime_MaterialSwitchChange"; }
};

class FQKTextureUtility_SetMaterialSetChange : public FQKSetMaterialSetChange
{
public:
    using FQKSetMaterialSetChange::FQKSetMaterialSetChange;
    FString ToString() const override { return "FQKTextureUtility_SetMaterialSetChange"; }
};

/** The material set a texture-edit commit gives an object that had no material slots. */
class FQKRuntime_SetMaterialSetChange : public FQKSetMaterialSetChange
{
public:
    using FQKSetMaterialSetChange::FQKSetMaterialSetChange;
    FString ToString() const override { return "FQKRuntime_SetMaterialSetChange"; }
};
