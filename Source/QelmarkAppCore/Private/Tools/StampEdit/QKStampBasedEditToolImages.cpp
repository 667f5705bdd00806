// The stamp images of the stamp-based edit tool: the start image on a fresh preview texture, the
// stamp materials, capture, the image-model request and its answer, and the composite shown on the
// region.

#include "Tools/StampEdit/QKStampBasedEditTool.h"

#include "Engine/Texture2D.h"
#include "InteractiveToolManager.h"
#include "Materials/Material.h"
#include "MeshScene/ZVMaterial.h"
#include "PreviewMesh.h"
#include "StableDiffusionCppSubsystem.h"
#include "Tools/Common/QKServiceProblems.h"
#include "Tools/StampEdit/QKStampImages.h"
#include "UObject/WeakObjectPtr.h"

#include <cstring>

// Keeps three images of one stamp in step: the capture, the edited result and the preview mixed
// from both, which is copied into a texture that the region's materials show. A reset starts them
// afresh and must come first, since capture and generation both return early while the preview
// image is empty. Capture fills the captured image from the paint surface; Generate sends it off
// with the prompt, and the answer comes back through a callback as the edited result. Both paths
// end in CompositePreview, which mixes the images and uploads the outcome.
#define LOCTEXT_NAMESPACE "UQKStampBasedEditTool"

namespace
{
// Looks at the dimensions alone, so code that reads the bytes still has to check IsDataValid.
bool HasPixels(const FImage& Image) { return Image.SizeX >= 1 && Image.SizeY >= 1; }

FText GenerateFailure(const FText& Reason) { return QK::FormatServiceFailure(LOCTEXT("Generate", "Generate"), Reason); }
} // namespace

// Rebuilds the preview in a fixed order: image, texture, upload, then materials, because
// SetupStampMaterial binds whatever texture exists at that moment. Both early exits leave
// PreviewImage empty, which also turns Capture and Generate into no-ops.
void UQKStampBasedEditTool::ResetStampPreview()
{
    if (!ROIPreviewMesh)
        return;
    if (!StampPreviewMID)
    {
        // Without the preview material there is nothing to show a stamp image with: the bare region.
        ROIPreviewMesh->ClearOverrideRenderMaterial();
        StampPreviewTexture = nullptr;
        PreviewImage.Reset();
        return;
    }
    PreviewImage = QK::MakeStampStartImage();
    // The start image doubles as the capture, so a composite or a request made before any real
    // capture still has a picture to work from.
    CapturedImage = PreviewImage;
    GeneratedImage.Reset();
    StampPreviewTexture = UTexture2D::CreateTransient(QK::StampImageSize, QK::StampImageSize);
    if (!StampPreviewTexture)
    {
        ROIPreviewMesh->ClearOverrideRenderMaterial();
        PreviewImage.Reset();
        return;
    }
    UploadPreviewTexture();
    SetupStampMaterial(StampPreviewMID.Get());
    SetupStampMaterial(PostCaptureStampMID.Get());
    ROIPreviewMesh->SetOverrideRenderMaterial(StampPreviewMID.Get());
}

void UQKStampBasedEditTool::SetupStampMaterial(UMaterialInstanceDynamic* Material)
{
    // The caller checks the preview material but not the post-capture one, so null has to be
    // accepted here.
    if (!Material)
        return;
    Material->SetTextureParameterValue(SourceTextureParamName, StampPreviewTexture.Get());
    if (const UZVMaterial* Active = GetActiveMaterial())
    {
        Material->SetScalarParameterValue(FName("MetallicVal"), Active->Metallic);
        Material->SetScalarParameterValue(FName("RoughnessVal"), Active->Roughness);
        Material->SetScalarParameterValue(FName("SpecularVal"), Active->Specular);
    }
}

void UQKStampBasedEditTool::UploadPreviewTexture()
{
    // The copy below is sized by the texture's pixel count, so an image of other dimensions would
    // be read past its end or land with shifted rows. FColor lies in memory as blue, green, red,
    // alpha, which lets BGRA8 bytes be copied without conversion.
    if (!StampPreviewTexture || !HasPixels(PreviewImage) || StampPreviewTexture->GetSizeX() != PreviewImage.SizeX ||
        StampPreviewTexture->GetSizeY() != PreviewImage.SizeY || !PreviewImage.IsDataValid())
        return;
    std::vector<FColor>& Pixels = StampPreviewTexture->GetPixels();
    std::memcpy(Pixels.data(), PreviewImage.RawData.data(), Pixels.size() * sizeof(FColor));
    StampPreviewTexture->UpdateResource();
}

void UQKStampBasedEditTool::Capture(bool bDiscardGenerated)
{
    if (!CanReadStampRegion() || !HasPixels(PreviewImage))
        return;
    const int32 W = PreviewImage.SizeX, H = PreviewImage.SizeY;
    const std::vector<FQKStampSample> Samples =
        QK::CollectStampSamples(*StampROI, *PreviewMesh->GetMesh(), GetLocalStampLocation(), PaintSurface, W, H);
    // A stamp that covers no cached texels leaves the previous capture, result and material as
    // they were.
    if (Samples.empty())
        return;
    // FillStampImageFromSamples refuses an image that is not valid BGRA8, so the buffer is brought
    // into that form first.
    if (CapturedImage.SizeX != W || CapturedImage.SizeY != H || CapturedImage.Format != ERawImageFormat::BGRA8 || !CapturedImage.IsDataValid())
        CapturedImage.Init(W, H, ERawImageFormat::BGRA8, EGammaSpace::sRGB);
    // When the result is kept, the composite below lays the old edit over the new capture.
    if (bDiscardGenerated)
        GeneratedImage.Reset();
    QK::FillStampImageFromSamples(Samples, CapturedImage);
    CompositePreview();
    if (ROIPreviewMesh && PostCaptureStampMID)
        ROIPreviewMesh->SetOverrideRenderMaterial(PostCaptureStampMID.Get());
    bHasCapture = true;
}

void UQKStampBasedEditTool::Generate()
{
    if (bGenerating || !HasPixels(PreviewImage))
        return;
    if (!Settings || Settings->PromptText.empty())
    {
        ShowToolMessage(LOCTEXT("EmptyPrompt", "Enter a prompt before clicking Generate."), EToolMessageLevel::UserWarning);
        return;
    }
    const FText Missing = QK::DescribeMissingForService(QK::EQKService::LocalImages);
    if (!Missing.IsEmpty())
    {
        ShowToolMessage(GenerateFailure(Missing), EToolMessageLevel::UserError);
        return;
    }
    UStableDiffusionCppSubsystem* Service = UStableDiffusionCppSubsystem::Get();
    if (!Service)
    {
        UE_LOG(LogTemp, Error, "UQKStampBasedEditTool: StableDiffusionCpp subsystem unavailable");
        return;
    }
    const FImage Source = HasPixels(CapturedImage) ? CapturedImage : PreviewImage;
    FStableDiffusionRequest Request;
    Request.Model = EStableDiffusionModel::FLUX2_Klein_4B;
    Request.NegativePrompt = FString();
    // Zero size, steps and guidance ask the service for the model's own presets.
    Request.Width = 0;
    Request.Height = 0;
    Request.Steps = 0;
    Request.CfgScale = 0.0f;
    Request.Seed = -1;
    Request.BatchCount = 1;
    Request.bLowVram = UStableDiffusionCppSubsystem::IsLowVramForModel(EStableDiffusionModel::FLUX2_Klein_4B);
    // Set before the request goes out, so that an answer delivered during the call itself is not
    // followed by a flag stuck at true.
    bGenerating = true;
    // The answer may arrive after the tool is destroyed; the weak pointer then yields null and the
    // answer is dropped.
    TWeakObjectPtr<UQKStampBasedEditTool> WeakTool(this);
    Service->RequestImgEdit(Settings->PromptText, Source, Request, [WeakTool](bool bSuccess, const FImage& Result) {
        if (UQKStampBasedEditTool* Tool = WeakTool.Get())
            Tool->OnImageEditFinished(bSuccess, Result);
    });
}

void UQKStampBasedEditTool::OnImageEditFinished(bool bSuccess, const FImage& Result)
{
    // Cleared ahead of every early return, since a flag left set would block all further requests.
    bGenerating = false;
    // A tool that has ended (its preview is gone) has nowhere to show an answer.
    if (!PreviewMesh)
        return;
    if (!bSuccess)
    {
        UE_LOG(LogTemp, Error, "UQKStampBasedEditTool: SD image edit failed");
        ShowToolMessage(GenerateFailure(QK::DescribeServiceFailure(QK::EQKService::LocalImages)), EToolMessageLevel::UserError);
        return;
    }
    // A reset during the request may have emptied the preview, leaving no size to fit the answer
    // to.
    if (!HasPixels(PreviewImage) || !HasPixels(Result))
        return;
    FImage Resized;
    // CompositeStampImages ignores an edited image whose size or format differs from the
    // capture's, so the answer is converted to match. Resizing into a local keeps GeneratedImage
    // untouched on failure.
    if (!Result.ResizeTo(Resized, PreviewImage.SizeX, PreviewImage.SizeY, ERawImageFormat::BGRA8, EGammaSpace::sRGB))
    {
        // An answer whose bytes do not hold its size is no edit; the earlier result stays.
        UE_LOG(LogTemp, Error, "UQKStampBasedEditTool: SD image edit failed");
        return;
    }
    GeneratedImage = std::move(Resized);
    CompositePreview();
}

void UQKStampBasedEditTool::CompositePreview()
{
    if (!HasPixels(CapturedImage))
        return;
    bPendingComposite = true;
    FQKStampBlend Blend;
    if (Settings)
    {
        Blend.InnerRadius = Settings->BlendInnerRadius;
        Blend.FalloffWidth = Settings->BlendFalloffWidth;
    }
    Blend.CenterU = BlendCenterUV.X;
    Blend.CenterV = BlendCenterUV.Y;
    // An empty GeneratedImage is fine here: the preview then becomes a plain copy of the capture.
    QK::CompositeStampImages(CapturedImage, GeneratedImage, Blend, PreviewImage);
    UploadPreviewTexture();
}

#undef LOCTEXT_NAMESPACE
