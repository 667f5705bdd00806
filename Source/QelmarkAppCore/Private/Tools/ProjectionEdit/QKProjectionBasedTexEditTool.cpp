// The projection edit tool's life: builder, set-up and shut-down, the preview action, the settings
// reset, the paint surface hooks and the Reset and Recall Camera commands. Capture, the model
// requests, the brush and the HUD live in the other files of this folder.

#include "Tools/ProjectionEdit/QKProjectionBasedTexEditTool.h"

#include "Engine/Texture2D.h"
#include "Engine/World.h"
#include "GameFramework/Pawn.h"
#include "GameFramework/PlayerController.h"
#include "InteractiveToolActionSet.h"
#include "InteractiveToolManager.h"
#include "Logging/Log.h"
#include "PreviewMesh.h"
#include "Tools/QKToolTargets.h"
#include "UObject/Reflection.h"

// Manages the state of a tool that paints an edited view of a mesh back onto its texture. A
// capture, its images, the surface samples taken from it and the running stroke depend on each
// other, so they are dropped together when the capture is reset or the paint surface is released.
// CaptureSerial moves on each time, which makes an older capture recognisable. A stroke is ended
// before its samples go wherever it should still be recorded.
BEGIN_OBJECT_CLASS(UQKProjectionBasedTexEditToolSettings, "QelmarkAppCore")
    OBJECT_PROPERTY(PromptText, CPF_Edit)
    OBJECT_PROPERTY(CaptureResolution, CPF_Edit)
    OBJECT_PROPERTY(bShowCapturedRect, CPF_Edit)
    OBJECT_PROPERTY(bShowPreview, CPF_Edit)
    OBJECT_PROPERTY(PreviewOpacity, CPF_Edit)
    OBJECT_PROPERTY(BrushRadiusPx, CPF_Edit)
    OBJECT_PROPERTY(BrushFalloff, CPF_Edit)
    OBJECT_PROPERTY(BrushOpacity, CPF_Edit)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UQKProjectionBasedTexEditTool, "QelmarkAppCore")
    OBJECT_PROPERTY(Settings)
    OBJECT_PROPERTY(StampPreviewTexture)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UQKProjectionBasedTexEditToolBuilder, "QelmarkAppCore")
    OBJECT_PROPERTY(SourceMaterialPath)
    OBJECT_PROPERTY(InitialTextureSize)
END_OBJECT_CLASS()

IMPLEMENT_ENUM(EQKProjectionEditSource, "QelmarkAppCore", LocalFluxKlein, LocalFluxKontext, HostedNanoBananaPro, HostedNanoBanana2)

#define LOCTEXT_NAMESPACE "UQKProjectionBasedTexEditTool"

namespace
{
constexpr int32 DirtyTileSize = 64;

// Assigning a fresh image drops the pixels; format and colour space are then set again so that
// even an empty image has a defined layout.
void EmptyImage(FImage& Image)
{
    Image = FImage();
    Image.Format = ERawImageFormat::BGRA8;
    Image.GammaSpace = EGammaSpace::sRGB;
}
} // namespace

bool UQKProjectionBasedTexEditToolBuilder::CanBuildTool(const FToolBuilderState& SceneState) const
{
    (void)SceneState;
    // Exactly one mesh object must be selected, unlike tools that take a list of targets.
    return QK::GetSingleSelectedMeshSO() != nullptr;
}

UInteractiveTool* UQKProjectionBasedTexEditToolBuilder::BuildTool(const FToolBuilderState& SceneState) const
{
    auto* Tool = NewObject<UQKProjectionBasedTexEditTool>(SceneState.ToolManager);
    Tool->InitializeFromTarget(SceneState.World, QK::GetSingleSelectedMeshSO(), SourceMaterialPath.ToString(), InitialTextureSize);
    return Tool;
}

// ---- Set-up and shut-down -------------------------------------------------------------------------

UQKProjectionBasedTexEditTool::UQKProjectionBasedTexEditTool()
{
    for (FImage* Image : {&PreviewImage, &CapturedImage, &EditedImage})
        EmptyImage(*Image);
}

void UQKProjectionBasedTexEditTool::Setup()
{
    SetToolDisplayName(LOCTEXT("ToolName", "Projection Based Tex Edit"));
    UQKRuntimeBaseTextureEditTool::Setup();
    AddModifierInputBehaviors(this);
    Settings = NewObject<UQKProjectionBasedTexEditToolSettings>(this);
    // Restored before the settings are handed to the tool's property sources, so they are
    // registered with the saved values already in place.
    Settings->RestoreProperties(this);
    AddToolPropertySource(Settings.Get());
}

void UQKProjectionBasedTexEditTool::Shutdown(EToolShutdownType ShutdownType)
{
    if (Settings)
        Settings->SaveProperties(this);
    // The running stroke is recorded before the base commits the texture, so undo can reach it.
    EndStroke();
    // Has to follow EndStroke, since it also throws away the record of what the stroke touched.
    ForgetSamples();
    PaintSurface.Reset();
    StampPreviewTexture = nullptr;
    UQKRuntimeBaseTextureEditTool::Shutdown(ShutdownType);
}

void UQKProjectionBasedTexEditTool::RegisterActions(FInteractiveToolActionSet& ActionSet)
{
    ActionSet.RegisterAction(this, 11000, "ToggleProjPreview", LOCTEXT("ToggleProjPreview", "Toggle Projection Preview"),
                             LOCTEXT("ToggleProjPreviewTip", "Toggle the captured-stamp HUD overlay"), EModifierKey::None,
                             FKey("V"), [this]() { TogglePreview(); });
}

// Flips the setting itself, so the key and the panel share one state and the choice is saved at
// shutdown.
void UQKProjectionBasedTexEditTool::TogglePreview()
{
    if (Settings)
        Settings->bShowPreview = !Settings->bShowPreview;
}

// The values are written out by hand, so a setting added to the class must be added here too or
// the reset will pass it over. Assigning the fields one by one keeps the settings object, and
// pointers to it stay valid.
void UQKProjectionBasedTexEditTool::ResetSettingsToDefaults()
{
    if (!Settings)
        return;
    Settings->PromptText = "(image-edit prompt goes here)";
    Settings->CaptureResolution = 512;
    Settings->bShowCapturedRect = true;
    Settings->bShowPreview = true;
    Settings->PreviewOpacity = 0.6f;
    Settings->BrushRadiusPx = 50;
    Settings->BrushFalloff = 0.25f;
    Settings->BrushOpacity = 1.0f;
}

// ---- Paint surface ---------------------------------------------------------------------------------

void UQKProjectionBasedTexEditTool::BuildPaintSurface()
{
    InitializePreviewPaintSurface(
        PaintSurface, DirtyTileSize,
        LOCTEXT("MissingUVs", "Could not build SurfaceCache for input mesh, so it is not paintable. Possibly no valid UVs?"));
}

// Drops everything that depends on the current surface. CaptureRecord keeps its old camera, but
// with bHasCapture false the recall command does not use it.
void UQKProjectionBasedTexEditTool::ReleasePaintSurface()
{
    // The samples index the surface being dropped; a new slot starts without a capture.
    PaintSurface.Reset();
    bHasCapture = false;
    // A serial noted before this point no longer matches, so work begun for the old capture can be
    // told apart from the current one.
    ++CaptureSerial;
    for (FImage* Image : {&PreviewImage, &CapturedImage, &EditedImage})
        EmptyImage(*Image);
    StampPreviewTexture = nullptr;
    ForgetSamples();
    // The stroke is abandoned, not ended: unlike Reset and Shutdown, this path does not call
    // EndStroke.
    bStroking = false;
}

void UQKProjectionBasedTexEditTool::ApplyTexelChanges(const std::vector<FQKTexelColorChange>& Changes, bool bRevert)
{
    // Without a ready texture the changes are ignored, as there are no pixels to write to.
    if (!IsPaintTextureReady())
        return;
    // The colours go into the pixel array in memory first; the upload after it then sends the
    // finished result. bRevert chooses the direction in which the changes are applied.
    QK::WriteTexelColorsToPixels(Changes, PaintSurface, TexturePixels, TextureWidth, bTextureSRGB, bRevert);
    UpdateTextureFull();
}

// Usable only with all three parts present; a partly built surface counts as none.
bool UQKProjectionBasedTexEditTool::HasCompleteSurface() const
{
    return PaintSurface.SurfaceCache && PaintSurface.TexelColors && PaintSurface.DirtyTiles;
}

void UQKProjectionBasedTexEditTool::ForgetSamples()
{
    // Fresh containers give the storage back, which clear() alone would keep.
    std::vector<FQKProjectionSample>().swap(Samples);
    // The map holds positions in Samples, so both must be emptied together; a leftover entry would
    // point past the end of the vector.
    std::unordered_map<int32, int32>().swap(SampleOfTexel);
    std::unordered_map<int32, FQKProjectionStrokeTouch>().swap(StrokeTouches);
    SampleGrid.Reset();
}

// Looks up a surface sample that the capture may not cover, in which case the result is null. If
// the map sends 900 to 3, the answer is the address of Samples[3]; it stays valid only until
// Samples is changed or dropped.
const FQKProjectionSample* UQKProjectionBasedTexEditTool::FindSample(int32 SampleIndex) const
{
    const auto Found = SampleOfTexel.find(SampleIndex);
    return Found == SampleOfTexel.end() ? nullptr : &Samples[size_t(Found->second)];
}

// ---- Reset and Recall Camera ------------------------------------------------------------------------

void UQKProjectionBasedTexEditTool::Reset()
{
    // Ends the stroke first, while its samples and touches still exist.
    EndStroke();
    for (FImage* Image : {&PreviewImage, &CapturedImage, &EditedImage})
        EmptyImage(*Image);
    StampPreviewTexture = nullptr;
    bHasCapture = false;
    ++CaptureSerial;
    // The view direction outlives the reset; the other fields of the record return to their
    // defaults.
    const FVector Forward = CaptureRecord.Forward;
    CaptureRecord = FQKProjectionCaptureRecord();
    CaptureRecord.Forward = Forward;
    ForgetSamples();
}

void UQKProjectionBasedTexEditTool::RecallCaptureCamera()
{
    // After a reset or a released surface the record holds no usable view, so the user gets a
    // message and the camera stays put.
    if (!bHasCapture)
    {
        ShowToolMessage(LOCTEXT("NoCaptureRecall", "Capture first \u2014 no view to recall."), EToolMessageLevel::UserWarning);
        return;
    }
    APlayerController* Controller = TargetWorld ? TargetWorld->GetFirstPlayerController() : nullptr;
    APawn* Pawn = Controller ? Controller->GetPawn() : nullptr;
    // A missing world, controller or pawn all end up here as null, and nothing is moved.
    if (!Pawn)
    {
        UE_LOG(LogTemp, Warning, "UQKProjectionBasedTexEditTool::RecallCapturedCamera: no active player controller/pawn");
        return;
    }
    // Moves without a sweep, so geometry in between cannot stop the pawn short of the captured
    // position; the teleport flag keeps the jump from being taken as velocity by physics.
    Pawn->SetActorLocation(CaptureRecord.CameraPosition, false, nullptr, ETeleportType::TeleportPhysics);
    // The view rotation is set on the controller, because a player's view normally follows the
    // control rotation and not the pawn's own.
    Controller->SetControlRotation(CaptureRecord.ViewRotation);
}

#undef LOCTEXT_NAMESPACE
