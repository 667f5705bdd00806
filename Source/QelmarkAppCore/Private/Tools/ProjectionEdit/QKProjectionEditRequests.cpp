// The projection edit tool's model requests: Generate through the local diffusion service or the
// hosted queue, and background removal of the edited image. Each completion holds the tool weakly,
// clears its pending flag and hands a result to ApplyEditedImage, unless the capture it was made
// from has since been replaced or reset; a failure leaves the images as they were and is logged.

#include "Tools/Common/QKServiceProblems.h"
#include "Tools/ProjectionEdit/QKProjectionBasedTexEditTool.h"

#include "FalAISubsystem.h"
#include "Logging/Log.h"
#include "ONNXProcessingCppSubsystem.h"
#include "StableDiffusionCppSubsystem.h"
#include "UObject/WeakObjectPtr.h"

// Turns the captured image and a prompt into an edited image, and can then strip that image's
// background, both through asynchronous services. Generate chooses the hosted or the local path by
// EditSource, and each path has its own availability checks before anything is marked as pending.
// RemoveBackground takes EditedImage as its input, so it needs an earlier result. The completions
// reach the tool through a weak pointer and share its pending flags and CaptureSerial with the
// entry points.
#define LOCTEXT_NAMESPACE "UQKProjectionBasedTexEditTool"

namespace
{
bool IsHostedSource(EQKProjectionEditSource Source)
{
    return Source == EQKProjectionEditSource::HostedNanoBananaPro || Source == EQKProjectionEditSource::HostedNanoBanana2;
}
} // namespace

void UQKProjectionBasedTexEditTool::Generate()
{
    // A click while a request is running, or without a usable capture, is dropped without a
    // message; only the missing prompt below is reported.
    if (bGeneratePending || !bHasCapture || CapturedImage.SizeX < 1 || CapturedImage.SizeY < 1)
        return;
    if (!Settings || Settings->PromptText.IsEmpty())
    {
        ShowToolMessage(LOCTEXT("EmptyPrompt", "Enter a prompt before clicking Generate."), EToolMessageLevel::UserWarning);
        return;
    }
    const FString Prompt = Settings->PromptText;
    // The request gets its own copy of the image, taken together with the serial below, so the two
    // describe the same capture.
    const FImage Input = CapturedImage;
    TWeakObjectPtr<UQKProjectionBasedTexEditTool> WeakTool(this);
    // Identifies the capture the request was made from. If it leaves with serial 3 and the tool
    // holds 4 on completion, the result is dropped, though the pending flag is still cleared.
    const uint32 Serial = CaptureSerial;

    if (IsHostedSource(EditSource))
    {
        UFalAISubsystem* Hosted = UFalAISubsystem::Get();
        if (!Hosted)
        {
            UE_LOG(LogTemp, Error, "UQKProjectionBasedTexEditTool: FalAI subsystem unavailable");
            return;
        }
        if (!Hosted->HasAPIKey())
        {
            ShowToolMessage(LOCTEXT("FalNoKey", "The fal.ai API key is not configured. Set it in the app settings (API Keys) before "
                                                "using a fal.ai editing model."),
                            EToolMessageLevel::UserWarning);
            return;
        }
        FFalAIRequest Request;
        // IsHostedSource lets just two sources through, so whatever is not HostedNanoBanana2 is
        // the Pro model here. A further hosted source would need its own case in both places.
        Request.Model = EditSource == EQKProjectionEditSource::HostedNanoBanana2 ? EFalAIModel::NanoBanana2Edit : EFalAIModel::NanoBananaProEdit;
        Request.Width = 0;
        Request.Height = 0;
        Request.Seed = -1;
        Request.BatchCount = 1;
        // Set before the call, not after it: a completion that ran inside the call would otherwise
        // have its clearing overwritten, and the flag would block Generate and RemoveBackground
        // from then on.
        bGeneratePending = true;
        Hosted->RequestImgEdit(Prompt, Input, Request, [WeakTool, Serial](bool bSuccess, const FImage& Result) {
            UQKProjectionBasedTexEditTool* Tool = WeakTool.Get();
            if (!Tool)
                return;
            // Cleared before the outcome and the serial are looked at, so that a failed or
            // outdated request also lets the next one start.
            Tool->bGeneratePending = false;
            if (!bSuccess)
            {
                UE_LOG(LogTemp, Error, "UQKProjectionBasedTexEditTool: Fal image edit failed");
                Tool->ShowGenerateFailure(QK::DescribeServiceFailure(QK::EQKService::HostedImages));
            }
            else if (Serial == Tool->CaptureSerial)
                Tool->ApplyEditedImage(Result);
        });
        return;
    }

    // The text doubles as the test: empty means nothing is missing, anything else is the reason
    // shown to the user.
    const FText Missing = QK::DescribeMissingForService(QK::EQKService::LocalImages);
    if (!Missing.IsEmpty())
    {
        ShowGenerateFailure(Missing);
        return;
    }
    UStableDiffusionCppSubsystem* Local = UStableDiffusionCppSubsystem::Get();
    if (!Local)
    {
        UE_LOG(LogTemp, Error, "UQKProjectionBasedTexEditTool: StableDiffusionCpp subsystem unavailable");
        return;
    }
    FStableDiffusionRequest Request;
    // Every source that is neither hosted nor LocalFluxKontext ends up with the Klein model.
    Request.Model = EditSource == EQKProjectionEditSource::LocalFluxKontext ? EStableDiffusionModel::FLUX1_Kontext_Dev
                                                                              : EStableDiffusionModel::FLUX2_Klein_4B;
    Request.Width = 0;
    Request.Height = 0;
    Request.Steps = 0;
    Request.CfgScale = 0.0f;
    Request.Seed = -1;
    Request.BatchCount = 1;
    // Has to follow the choice of Request.Model, which it reads.
    Request.bLowVram = UStableDiffusionCppSubsystem::IsLowVramForModel(Request.Model);
    bGeneratePending = true;
    Local->RequestImgEdit(Prompt, Input, Request, [WeakTool, Serial](bool bSuccess, const FImage& Result) {
        UQKProjectionBasedTexEditTool* Tool = WeakTool.Get();
        if (!Tool)
            return;
        Tool->bGeneratePending = false;
        if (!bSuccess)
        {
            UE_LOG(LogTemp, Error, "UQKProjectionBasedTexEditTool: SD image edit failed");
            Tool->ShowGenerateFailure(QK::DescribeServiceFailure(QK::EQKService::LocalImages));
        }
        else if (Serial == Tool->CaptureSerial)
            Tool->ApplyEditedImage(Result);
    });
}

// Puts the reason under the action's name, so that a missing local service and a failed request on
// either path read alike to the user.
void UQKProjectionBasedTexEditTool::ShowGenerateFailure(const FText& Reason)
{
    ShowToolMessage(QK::FormatServiceFailure(LOCTEXT("Generate", "Generate"), Reason), EToolMessageLevel::UserError);
}

void UQKProjectionBasedTexEditTool::RemoveBackground()
{
    // A running Generate also blocks this, since its completion may hand in a new image while the
    // old one is still being processed.
    if (bBackgroundRemovalPending || bGeneratePending)
        return;
    if (EditedImage.SizeX < 1 || EditedImage.SizeY < 1)
    {
        ShowToolMessage(LOCTEXT("NoGenerated", "Run Generate before removing the background."), EToolMessageLevel::UserWarning);
        return;
    }
    UONNXProcessingCppSubsystem* Service = UONNXProcessingCppSubsystem::Get();
    if (!Service)
    {
        UE_LOG(LogTemp, Error, "UQKProjectionBasedTexEditTool: ONNX subsystem unavailable");
        return;
    }
    // Asked before the flag is set, so this early return leaves nothing to clear.
    if (const FText Missing = QK::DescribeMissingForService(QK::EQKService::BackgroundRemoval); !Missing.IsEmpty())
    {
        ShowToolMessage(QK::FormatServiceFailure(LOCTEXT("RemoveBackground", "Background removal"), Missing), EToolMessageLevel::UserError);
        return;
    }
    bBackgroundRemovalPending = true;
    TWeakObjectPtr<UQKProjectionBasedTexEditTool> WeakTool(this);
    // Guards against a new capture as in Generate: the cut-out of an image made from an earlier
    // capture must not land on the current one.
    const uint32 Serial = CaptureSerial;
    Service->RequestRemoveBackground(EditedImage, [WeakTool, Serial](bool bSuccess, FImage Result) {
        UQKProjectionBasedTexEditTool* Tool = WeakTool.Get();
        if (!Tool)
            return;
        Tool->bBackgroundRemovalPending = false;
        if (!bSuccess)
        {
            UE_LOG(LogTemp, Error, "UQKProjectionBasedTexEditTool: background removal failed");
            Tool->ShowToolMessage(QK::FormatServiceFailure(LOCTEXT("RemoveBackground", "Background removal"),
                                                           QK::DescribeServiceFailure(QK::EQKService::BackgroundRemoval)),
                                  EToolMessageLevel::UserError);
        }
        else if (Serial == Tool->CaptureSerial)
            Tool->ApplyEditedImage(Result);
    });
}

#undef LOCTEXT_NAMESPACE
