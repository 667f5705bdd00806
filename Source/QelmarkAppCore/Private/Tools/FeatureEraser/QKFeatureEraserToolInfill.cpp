// The feature eraser's infill: the service checks, the picture and mask, the request to the chosen
// model with a weak reference to the tool, the completion that stores the answer, and the
// compositing of the stored answer into the working texture.

#include "Tools/Common/QKServiceProblems.h"
#include "Tools/FeatureEraser/QKFeatureEraserTool.h"

#include "FalAISubsystem.h"
#include "Image/ImageUtils.h"
#include "InteractiveToolManager.h"
#include "Logging/Log.h"
#include "MeshScene/DynamicMeshSO.h"
#include "MeshScene/ZVMaterial.h"
#include "Misc/Paths.h"
#include "StableDiffusionCppSubsystem.h"
#include "UObject/WeakObjectPtr.h"

// Has an image model repaint the filled region and blends the answer into WorkingTexture.
// GenerateInfill checks the chosen service, builds a square picture and mask from FillMesh and
// passes them to SendInfillRequest, which sets aside the data that compositing will need.
// OnInfillResult joins that data with the resized answer in InfillResult, and ApplyInfillResult
// composites from there, so later bleed or tone changes need no new request. A fill region must
// exist first, and bInfillRunning lets one request run at a time.
#define LOCTEXT_NAMESPACE "UQKFeatureEraserTool"

namespace
{
using EModel = EQKFeatureEraserInfillModel;

// Sent in place of the user's prompt for the mask-free models. It names the orange area, so it
// only makes sense for a picture built with bPaintMaskOrange set.
constexpr const char* ErasePrompt = "Erase the orange area. Avoid changing the rest of the image. Smoothly fill the erased area with "
                                    "colors/patterns similar to the surrounding area. Keep the overall tone/contrast of the image, "
                                    "outside the orange area. ";

// Decides which service checks run, which picture size is used and which subsystem gets the
// request. A hosted model left out of this list would be treated as a local one.
bool IsHosted(EModel Model)
{
    return Model == EModel::FalQwen || Model == EModel::FalNanoBanana || Model == EModel::FalBria || Model == EModel::FalFluxProFill;
}

/** Models that edit the whole picture without a mask: the region to erase is painted orange. */
bool IsMaskFree(EModel Model) { return Model == EModel::LocalKlein || Model == EModel::FalNanoBanana; }

// The default covers LocalKlein, but a hosted model would also land there, so callers test
// IsHosted first.
EStableDiffusionModel LocalModel(EModel Model)
{
    switch (Model)
    {
    case EModel::SD2: return EStableDiffusionModel::SD2_Inpainting;
    case EModel::Flux: return EStableDiffusionModel::FLUX1_Fill_Dev;
    default: return EStableDiffusionModel::FLUX2_Klein_4B;
    }
}

// The default stands for FalQwen; a local model would end up there too, so this is called only on
// the hosted path.
EFalAIModel HostedModel(EModel Model)
{
    switch (Model)
    {
    case EModel::FalNanoBanana: return EFalAIModel::NanoBanana2Edit;
    case EModel::FalBria: return EFalAIModel::BriaGenFill;
    case EModel::FalFluxProFill: return EFalAIModel::FluxProFill;
    default: return EFalAIModel::QwenImageEditInpaint;
    }
}

// Meant for failures only: Ok would also reach the default text. GenerateInfill handles Ok
// separately and returns silently on NoUVLayer before it gets here.
FText PictureWarning(QK::FeatureEraser::EInfillPictureStatus Status)
{
    using QK::FeatureEraser::EInfillPictureStatus;
    switch (Status)
    {
    case EInfillPictureStatus::NoCenter: return LOCTEXT("NoCenter", "Could not find the geodesic center of the fill region.");
    case EInfillPictureStatus::Degenerate: return LOCTEXT("DegenFill", "Fill region is degenerate; cannot build an infill parameterization.");
    default: return LOCTEXT("NoIslandUVs", "Fill region has no UVs to infill into.");
    }
}
} // namespace

/** What a request carries to its completion. */
struct UQKFeatureEraserTool::FInfillRequest
{
    // Weak, so a slow answer neither keeps the tool alive nor reaches one that has been destroyed.
    TWeakObjectPtr<UQKFeatureEraserTool> Tool;
    FQKInfillResult Stored; // everything but the answer
};

int32 UQKFeatureEraserTool::GetInfillImageSize() const
{
    const EModel Model = Settings ? Settings->InfillModel : EModel::LocalKlein;
    if (IsHosted(Model))
        return 1024;
    const int32 Size = UStableDiffusionCppSubsystem::GetModelInfo(LocalModel(Model)).DefaultSize;
    // A model that reports no usable default size, such as 0, gets 512.
    return Size < 1 ? 512 : Size;
}

void UQKFeatureEraserTool::GenerateInfill()
{
    // Stops a second request while one is out. Settings is null when the tool was set up without a
    // target.
    if (bInfillRunning || !Settings)
        return;
    // Also true while a rebuild is running, because RebuildFillRegion empties both at its start.
    if (!FillMesh || FillTriangles.empty())
    {
        GetToolManager()->DisplayMessage(LOCTEXT("NoFill", "No hole-fill region is available to infill."), EToolMessageLevel::UserWarning);
        return;
    }
    const EModel Model = Settings->InfillModel;
    if (IsHosted(Model))
    {
        UFalAISubsystem* Hosted = UFalAISubsystem::Get();
        if (!Hosted)
        {
            UE_LOG(LogTemp, Error, "QKFeatureEraserTool: FalAI subsystem unavailable");
            return;
        }
        if (!Hosted->HasAPIKey())
        {
            GetToolManager()->DisplayMessage(LOCTEXT("FalNoKey", "The fal.ai API key is not configured. Set it in the app settings (API Keys) "
                                                                 "before using the fal.ai Qwen infill source."),
                                             EToolMessageLevel::UserWarning);
            return;
        }
    }
    else if (const FText Missing = QK::DescribeMissingForService(QK::EQKService::LocalImages); !Missing.IsEmpty())
    {
        GetToolManager()->DisplayMessage(QK::FormatServiceFailure(LOCTEXT("InfillFailed", "Infill generation"), Missing),
                                         EToolMessageLevel::UserWarning);
        return;
    }
    else if (!UStableDiffusionCppSubsystem::Get())
    {
        UE_LOG(LogTemp, Error, "QKFeatureEraserTool: StableDiffusionCpp subsystem unavailable");
        return;
    }

    // Read once and passed on, so the picture, the request and the later resize share one size
    // even if the model is changed while the request runs.
    const int32 N = GetInfillImageSize();
    QK::FeatureEraser::FInfillPictureOptions Options;
    Options.ImageSize = N;
    Options.ContextRadiusScale = Settings->ContextRadiusScale;
    Options.MaskExpansion = Settings->MaskExpansion;
    // A mask-free model receives no mask, so the orange paint in the picture is its only sign of
    // where to work.
    Options.bPaintMaskOrange = IsMaskFree(Model);
    UZVMaterial* Material = GetFirstMaterial();
    QK::FeatureEraser::FInfillPicture Picture =
        QK::FeatureEraser::BuildInfillPicture(*FillMesh, FillTriangles, Material ? Material->BaseColorImage : FImage(), Options);
    if (Picture.Status == QK::FeatureEraser::EInfillPictureStatus::NoUVLayer)
        return;
    // The remaining statuses come with a context patch, so the overlay is refreshed even when a
    // warning about missing UVs follows.
    if (Picture.Status != QK::FeatureEraser::EInfillPictureStatus::NoCenter &&
        Picture.Status != QK::FeatureEraser::EInfillPictureStatus::Degenerate)
    {
        ContextPatchMesh = Picture.ContextPatch;
        UpdateExpMapPreview();
    }
    if (Picture.Status != QK::FeatureEraser::EInfillPictureStatus::Ok)
    {
        GetToolManager()->DisplayMessage(PictureWarning(Picture.Status), EToolMessageLevel::UserWarning);
        return;
    }
    SaveDebugImage(Picture.Source, "feature_eraser_source.png");
    SaveDebugImage(Picture.Mask, "feature_eraser_mask.png");
    // Set before sending: if a completion ran inside the call, it would clear the flag, and
    // setting it afterwards would leave the tool busy for good.
    bInfillRunning = true;
    GetToolManager()->DisplayMessage(LOCTEXT("InfillRunning", "Generating infill..."), EToolMessageLevel::UserNotification);
    if (!SendInfillRequest(Picture, N))
        bInfillRunning = false;
}

bool UQKFeatureEraserTool::SendInfillRequest(const QK::FeatureEraser::FInfillPicture& Picture, int32 N)
{
    // Shared because the completion is copied into the service's callback; the copies then refer
    // to one request, which lives until the last of them is gone.
    auto Request = std::make_shared<FInfillRequest>();
    Request->Tool = this;
    FQKInfillResult& Stored = Request->Stored;
    // Copies everything compositing needs, so the answer is blended with the picture it was made
    // from, whatever happens to the material or fill region meanwhile.
    Stored.TextureImage = Picture.TextureCopy;
    Stored.SourceImage = Picture.Source;
    Stored.KnownFlags = Picture.KnownFlags;
    Stored.FillTris = Picture.FillTris;
    Stored.ContextTris = Picture.ContextTris;
    Stored.FillDistance = Picture.FillDistance;
    Stored.ImageSize = N;
    Stored.TextureWidth = Picture.TextureWidth;
    Stored.TextureHeight = Picture.TextureHeight;
    Stored.MaskExpansionCount = Picture.MaskExpansionCount;

    const auto Complete = [Request](bool bSuccess, const FImage& Image) {
        if (UQKFeatureEraserTool* Tool = Request->Tool.Get())
            Tool->OnInfillResult(*Request, bSuccess, Image);
    };
    const EModel Model = Settings->InfillModel;
    // The user's prompt reaches the masked models only.
    const FString Prompt = IsMaskFree(Model) ? FString(ErasePrompt) : Settings->PromptText;
    if (IsHosted(Model))
    {
        UFalAISubsystem* Hosted = UFalAISubsystem::Get();
        if (Model == EModel::FalNanoBanana)
        {
            FFalAIRequest Edit;
            Edit.Model = HostedModel(Model);
            Edit.Width = Edit.Height = N;
            Edit.Seed = -1;
            Edit.BatchCount = 1;
            Hosted->RequestImgEdit(Prompt, Picture.Source, Edit, Complete);
        }
        else
        {
            FFalAIInpaintRequest Inpaint;
            Inpaint.Model = HostedModel(Model);
            Hosted->RequestInpaint(Prompt, Picture.Source, Picture.Mask, Inpaint, Complete);
        }
        return true;
    }
    UStableDiffusionCppSubsystem* Local = UStableDiffusionCppSubsystem::Get();
    FStableDiffusionRequest Options;
    Options.Model = LocalModel(Model);
    Options.Width = Options.Height = N;
    Options.Steps = 0;
    Options.CfgScale = 0;
    Options.Seed = -1;
    Options.BatchCount = 1;
    Options.bLowVram = UStableDiffusionCppSubsystem::IsLowVramForModel(Options.Model);
    if (Model == EModel::LocalKlein)
        Local->RequestImgEdit(Prompt, Picture.Source, Options, Complete);
    else
        Local->RequestInpaint(Prompt, Picture.Source, Picture.Mask, Options, Complete);
    return true;
}

void UQKFeatureEraserTool::OnInfillResult(FInfillRequest& Request, bool bSuccess, const FImage& Image)
{
    if (bShutDown)
        return; // an answer after cancel or accept is dropped
    bInfillRunning = false;
    const int32 N = Request.Stored.ImageSize;
    FImage Resized;
    // The answer may come back in another size or format. It is brought to N by N in BGRA8 so that
    // its pixels line up with the known flags and fill distances stored at that size. A successful
    // reply with no pixels counts as a failure.
    if (!bSuccess || Image.GetNumPixels() == 0 || !Image.ResizeTo(Resized, N, N, ERawImageFormat::BGRA8, EGammaSpace::sRGB))
    {
        UE_LOG(LogTemp, Error, "QKFeatureEraserTool: inpaint request failed");
        const QK::EQKService Service = IsHosted(Settings->InfillModel) ? QK::EQKService::HostedImages : QK::EQKService::LocalImages;
        GetToolManager()->DisplayMessage(QK::FormatServiceFailure(LOCTEXT("InfillFailed", "Infill generation"), QK::DescribeServiceFailure(Service)),
                                         EToolMessageLevel::UserWarning);
        ShowPreview();
        return;
    }
    SaveDebugImage(Image, "feature_eraser_sd_raw.png");
    SaveDebugImage(Resized, "feature_eraser_sd_result.png");
    // Moves the stored data out of the request, which is therefore good for one completion. The
    // failure path above returns earlier, so a failed request leaves the previous InfillResult
    // usable.
    InfillResult = std::move(Request.Stored);
    InfillResult.ResultImage = std::move(Resized);
    bHasInfillResult = true;
    ApplyInfillResult();
    ShowPreview();
    GetToolManager()->DisplayMessage(LOCTEXT("InfillDone", "Infill generated."), EToolMessageLevel::UserNotification);
}

// Can be run repeatedly: InfillResult stays in place, so each run starts from the stored texture
// copy and bleed does not build up on earlier output.
void UQKFeatureEraserTool::ApplyInfillResult()
{
    if (!bHasInfillResult)
        return;
    const int32 Bleed = Settings ? Settings->TextureBleedDistance : 0;
    const bool bTone = Settings ? Settings->bToneMatchInfill : true;
    FImage Output = QK::FeatureEraser::CompositeInfill(InfillResult, Bleed, bTone);
    // An empty composite keeps the current WorkingTexture and preview.
    if (Output.GetNumPixels() == 0)
        return;
    SaveDebugImage(Output, "feature_eraser_output.png");
    WorkingTexture = std::move(Output);
    bWorkingTextureDirty = true;
    UpdatePreviewMaterials();
}

// Writes nothing without settings, a folder or pixels, so callers need no checks of their own. The
// file names are fixed, so a later infill overwrites the images of an earlier one.
void UQKFeatureEraserTool::SaveDebugImage(const FImage& Image, const char* FileName) const
{
    // Only a folder the user named receives the images; the names are our own fixed names.
    if (!Settings || Settings->DebugImageFolder.empty() || Image.GetNumPixels() == 0)
        return;
    const FString Path = FPaths::Combine(Settings->DebugImageFolder, FileName);
    const bool bSaved = FImageUtils::SaveImageByExtension(Path.c_str(), Image);
    UE_LOG(LogTemp, Display, "QKFeatureEraser debug save '%s' -> %s", Path.c_str(), bSaved ? "ok" : "FAILED");
}

#undef LOCTEXT_NAMESPACE
