// Apply and revert of the texture undo records.

#include "Tools/TexturePaint/QKTextureEditChanges.h"

#include "MeshScene/DynamicMeshSO.h"
#include "MeshScene/ZVMaterial.h"
#include "MeshScene/ZVSceneSubsystem.h"
#include "Tools/TexturePaint/QKRuntimeBaseTextureEditTool.h"
#include "Tools/TexturePaint/QKRuntimePixelPaintTool.h"
#include "Tools/TexturePaint/QKRuntimeTexturePaintTool.h"

// Apply and Revert pass the same list and differ only in the flag: false to apply, true to revert.
// An object that is null or of another class fails the cast and is left alone.
void FTextureEditChange::Apply(UObject* Object)
{
    if (auto* Tool = Cast<UQKRuntimeBaseTextureEditTool>(Object))
        Tool->ApplyTexelChangeList(Changes, false);
}

void FTextureEditChange::Revert(UObject* Object)
{
    if (auto* Tool = Cast<UQKRuntimeBaseTextureEditTool>(Object))
        Tool->ApplyTexelChangeList(Changes, true);
}

// The whole record goes to the tool, which picks the side to use by the flag.
void FQKPixelPaint_PixelsChange::Apply(UObject* Object)
{
    if (auto* Tool = Cast<UQKRuntimePixelPaintTool>(Object))
        Tool->ApplyPixelsChange(*this, false);
}

void FQKPixelPaint_PixelsChange::Revert(UObject* Object)
{
    if (auto* Tool = Cast<UQKRuntimePixelPaintTool>(Object))
        Tool->ApplyPixelsChange(*this, true);
}

void FQKTexturePaint_BrushColorChange::Apply(UObject* Object)
{
    if (auto* Tool = Cast<UQKRuntimeTexturePaintTool>(Object))
        Tool->ApplyBrushColorChange(*this, false);
}

void FQKTexturePaint_BrushColorChange::Revert(UObject* Object)
{
    if (auto* Tool = Cast<UQKRuntimeTexturePaintTool>(Object))
        Tool->ApplyBrushColorChange(*this, true);
}

// Puts Image on the material, then refreshes what depends on it. The image has to be set first, so
// that the scene update and the notification find the new one.
void FQKZVMaterialBaseColorChangeBase::SetImage(UObject* Object, const FImage& Image) const
{
    auto* Material = Cast<UZVMaterial>(Object);
    if (!Material)
        return;
    Material->BaseColorImage = Image;
    // Without a scene subsystem only this update is skipped; the notification below still goes
    // out.
    if (UZVSceneSubsystem* Scene = UZVSceneSubsystem::GetInstance())
        Scene->UpdateMaterialInstance(Material);
    UQKRuntimeBaseTextureEditTool::NotifyMaterialImageChanged(Material, Author.Get());
}

// Here the direction lies in the index, NewIndex or OldIndex, and the flag is false both ways.
void FQKRuntime_MaterialSwitchChange::Apply(UObject* Object)
{
    if (auto* Tool = Cast<UQKRuntimeBaseTextureEditTool>(Object))
        Tool->SetActiveMaterialIndex(NewIndex, false);
}

void FQKRuntime_MaterialSwitchChange::Revert(UObject* Object)
{
    if (auto* Tool = Cast<UQKRuntimeBaseTextureEditTool>(Object))
        Tool->SetActiveMaterialIndex(OldIndex, false);
}
