#pragma once

// UQKRuntimeBaseTextureEditTool: the abstract base of the tools that edit the base-colour texture of
// one mesh object. While such a tool runs, the base hides the object behind a preview mesh, keeps
// the working texture (an 8-bit BGRA transient texture with its CPU copy TexturePixels) of the
// active material slot, shows it through a material instance on that slot, uploads edited pixels
// (whole or by rectangle) through render commands, and commits the pixels into the slot's material
// image with an undo record on accept and on a slot switch. Subclasses add input, their paint
// surfaces and their strokes; the base never edits a pixel by itself.
//
// An object without material slots is painted on a blank texture; its first commit gives it a
// material set with one material (undoable), so the edits are never lost.

#include "CoreMinimal.h"
#include "Delegates/Delegate.h"
#include "InteractiveTool.h"
#include "InteractiveToolQueryInterfaces.h"
#include "RuntimeToolsFramework/RuntimeToolsFrameworkSubsystem.h"
#include "Tools/TexturePaint/QKTexelColor.h"
#include "ToolContextInterfaces.h"

#include <vector>

class FQKTexelChangeList;
class UDynamicMeshSO;
class UMaterialInstanceDynamic;
class UMaterialInterface;
class FQKPaintSurface;
class UPreviewMesh;
class UTexture2D;
class UWorld;
class UZVMaterial;

class UQKRuntimeBaseTextureEditTool : public UInteractiveTool, public IInteractiveToolNestedAcceptCancelAPI
{
    OBJECT_BODY(UQKRuntimeBaseTextureEditTool, UInteractiveTool)

public:
    UQKRuntimeBaseTextureEditTool();

    void Setup() override;
    void Shutdown(EToolShutdownType ShutdownType) override;
    void Render(IToolsContextRenderAPI* RenderAPI) override;
    bool HasCancel() const override { return true; }
    bool HasAccept() const override { return true; }
    bool CanAccept() const override { return true; }

    /** The panel's "Reset to Defaults"; the base has no settings. */
    virtual void ResetSettingsToDefaults() {}
    virtual bool HasPendingTextureEdits() const { return bHasPendingEdits; }
    virtual bool IsPaintTextureReady() const { return bPaintTextureReady; }
    /** Subclasses drop their paint surface (start of a slot switch). */
    virtual void ReleasePaintSurface() {}
    /** Subclasses build their paint surface from the ready working texture. */
    virtual void BuildPaintSurface() {}
    /** Writes a texel change list (After, or Before with bRevert) into the working texture. */
    virtual void ApplyTexelChanges(const std::vector<FQKTexelColorChange>& Changes, bool bRevert)
    {
        (void)Changes;
        (void)bRevert;
    }
    /** The same for the texel-list record's payload: by default a copy of it handed to
        ApplyTexelChanges. */
    virtual void ApplyTexelChangeList(const FQKTexelChangeList& Changes, bool bRevert);

    // IInteractiveToolNestedAcceptCancelAPI: a cancel with pending edits asks first.
    bool SupportsNestedCancelCommand() override { return true; }
    bool CanCurrentlyNestedCancel() override { return HasPendingTextureEdits(); }
    /** Asks "Discard Edits?" and keeps the tool running until it is answered; while it is open further
        cancels do nothing more. Without the question (no application dialog, or another question
        open) the cancel is not used up, so the tool cancels at once. */
    bool ExecuteNestedCancelCommand() override;
    bool IsCancelConfirmationPending() const { return bCancelConfirmationPending; }

    /** Switches the edited slot: commits the current slot's edits (with undo records when bEmitUndo)
        and loads the new slot. Ignored without slots, out of range, or for the current slot. */
    void SetActiveMaterialIndex(int32 NewIndex, bool bEmitUndo);
    int32 GetActiveMaterialIndex() const { return ActiveMaterialIndex; }
    /** Writes TexturePixels into the active slot's material image (first giving an object without
        slots a material set) when they changed since the last commit. */
    void CommitTextureEdits(bool bEmitUndo);
    void UpdateTextureFull();
    /** Uploads a rectangle that lies inside the texture. */
    void UpdateTextureRegion(int32 X, int32 Y, int32 Width, int32 Height);
    FColor LinearToTexelColor(const FLinearColor& Color) const { return QK::LinearToTexelColor(Color, bTextureSRGB); }
    FColor LinearToTexelColor(const ZV::Vector4f& Color) const { return QK::LinearToTexelColor(Color, bTextureSRGB); }
    FLinearColor TexelToLinearColor(const FColor& Texel) const { return QK::TexelToLinearColor(Texel, bTextureSRGB); }
    void SetNearestFilter(bool bNearest);
    bool IsNearestFilter() const { return bUseNearestFilter; }

    /** A base-colour image record made by Author changed Material. When it is the edited slot's and
        this tool made the record (a slot switch of this run), the working copy stays, since it is what
        the tool's own records stand at, and counts as modified unless it equals the image. A record
        of anything else (an earlier run, another tool) is history from before this run: the working
        copy is reloaded from the image, so that accepting never writes undone work back. */
    void OnMaterialImageChanged(UZVMaterial* Material, const UObject* Author);
    /** Calls OnMaterialImageChanged on the running texture-edit tool, when there is one. */
    static void NotifyMaterialImageChanged(UZVMaterial* Material, const UObject* Author);

    const std::vector<FColor>& GetTexturePixels() const { return TexturePixels; }
    int32 GetTextureWidth() const { return TextureWidth; }
    int32 GetTextureHeight() const { return TextureHeight; }
    bool IsTextureSRGB() const { return bTextureSRGB; }
    UPreviewMesh* GetPreviewMesh() const;
    UZVMaterial* GetActiveMaterial() const;
    int32 NumMaterialSlots() const { return int32(SourceZVMaterials.size()); }

    TMulticastDelegate<void()> OnActiveMaterialChanged;

    // Reflected; filled by the builders.
    TObjectPtr<UWorld> TargetWorld;
    TObjectPtr<UDynamicMeshSO> TargetMesh;
    TObjectPtr<UMaterialInterface> SourceMaterial;
    std::vector<TObjectPtr<UZVMaterial>> SourceZVMaterials;
    FName SourceTextureParamName = FName("BaseColor");
    int32 InitialTextureWidth = 512;
    int32 InitialTextureHeight = 512;
    FColor InitialFillColor = FColor(255, 255, 255, 255);
    bool bInitialSRGB = true;
    TObjectPtr<UPreviewMesh> PreviewMesh;
    TObjectPtr<UTexture2D> ActivePaintTexture;
    TObjectPtr<UMaterialInstanceDynamic> ActivePaintMaterial;

    /** Fills the base's builder fields from the single selected mesh object. */
    void InitializeFromTarget(UWorld* World, UDynamicMeshSO* Target, const FString& MaterialPath, int32 InitialSize);

protected:
    /** The material a builder names by path, kept only when it is a material interface. */
    static UMaterialInterface* LoadSourceMaterial(const FString& Path);
    /** The material slot the paint surfaces filter by: the active slot with two or more, else -1. */
    int32 GetPaintMaterialFilter() const { return SourceZVMaterials.size() >= 2 ? ActiveMaterialIndex : -1; }
    /** The preview ray cast: the hit of WorldRay on the preview mesh. */
    bool FindPreviewHit(const FRay& WorldRay, struct FPreviewMeshRayHit& OutHit) const;
    void ShowToolMessage(const FText& Message, EToolMessageLevel Level) const;
    /** Builds Surface over the preview mesh and the working texture, filtered to the edited slot;
        warns with MissingUVsMessage when the mesh gives no surface (no valid UVs). */
    void InitializePreviewPaintSurface(FQKPaintSurface& Surface, int32 DirtyTileSize, const FText& MissingUVsMessage);

    int32 TextureWidth = 0;
    int32 TextureHeight = 0;
    bool bTextureSRGB = true;
    std::vector<FColor> TexturePixels;
    FTransform TargetTransform = FTransform::Identity;
    FZVSceneViewInfo CachedViewInfo;
    FViewCameraState CachedCameraState;
    bool bPaintTextureReady = false;
    bool bTextureModified = false;
    int32 ActiveMaterialIndex = 0;
    bool bUseNearestFilter = false;
    bool bHasPendingEdits = false;
    bool bCancelConfirmationPending = false;

private:
    /** "Discard Edits" ends the tool with Cancel; "Keep Editing" leaves it running. */
    void OnCancelConfirmationResult(bool bConfirmed);
    void CreatePaintTexture();
    void CreatePaintMaterial();
    void UpdatePreviewMaterials();
    void ReleasePaintMaterial();
    /** Loads the working copy, its texture, material instance and paint surface from the active slot. */
    void LoadActiveSlot();
    /** Gives an object without slots a material set with one material, with an undo record. */
    bool EnsureMaterialSlot(bool bEmitUndo);
    void EnqueueUpload(int32 X, int32 Y, int32 Width, int32 Height, const char* CommandName);
};
