// The services report their failures to the log only; these texts are what the user reads in the
// window instead. A missing library or key is known before a request; other failures are named by
// their likely cause, with the place in the menus that mends it.

#include "Tools/Common/QKServiceProblems.h"

#include "FalAISubsystem.h"
#include "ONNXProcessingCppSubsystem.h"
#include "Sam3CppModule.h"
#include "StableDiffusionCppModule.h"

#define LOCTEXT_NAMESPACE "QKServiceProblems"

namespace QK
{
FText DescribeMissingForService(EQKService Service)
{
    switch (Service)
    {
    case EQKService::LocalImages:
    {
        const FStableDiffusionCppModule* Module = FStableDiffusionCppModule::GetLoaded();
        if (!Module || !Module->IsNativeLoaded())
            return LOCTEXT("NoDiffusionLibrary", "the image-generation library (stable-diffusion) is not installed");
        return FText();
    }
    case EQKService::HostedImages:
    {
        const UFalAISubsystem* Hosted = UFalAISubsystem::Get();
        if (!Hosted || !Hosted->HasAPIKey())
            return LOCTEXT("NoFalKey", "the fal.ai API key is not set (Qelmark > API Keys...)");
        return FText();
    }
    case EQKService::Segmentation:
    {
        const FSam3CppModule* Module = FSam3CppModule::GetLoaded();
        if (!Module || !Module->IsNativeLoaded())
            return LOCTEXT("NoSegmentationLibrary", "the segmentation library (SAM 3) is not installed");
        return FText();
    }
    case EQKService::BackgroundRemoval:
        if (!UONNXProcessingCppSubsystem::IsRuntimeAvailable())
            return LOCTEXT("NoOnnxRuntime", "ONNX Runtime, which background removal runs on, is not installed");
        return FText();
    }
    return FText();
}

FText DescribeServiceFailure(EQKService Service)
{
    const FText Missing = DescribeMissingForService(Service);
    if (!Missing.IsEmpty())
        return Missing;
    if (Service == EQKService::HostedImages)
        return LOCTEXT("HostedFailed", "fal.ai gave no image (check the API key and the network)");
    return LOCTEXT("WeightsFailed", "the model's weights could not be downloaded or loaded (Qelmark > Weights Manager...)");
}

FText FormatServiceFailure(const FText& What, const FText& Reason)
{
    return FText::Format(LOCTEXT("ServiceFailure", "{0} failed: {1}."), What, Reason);
}
} // namespace QK

#undef LOCTEXT_NAMESPACE
