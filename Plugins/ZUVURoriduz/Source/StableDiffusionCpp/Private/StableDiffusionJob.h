#pragma once

// One queued image job: the prompt, a copy of the request's options, the kind of job, copies of
// its images and the caller's completion.

#include "StableDiffusionTypes.h"

struct FStableDiffusionJob
{
    FString Prompt;
    FStableDiffusionRequest Request;
    EStableDiffusionMode Mode = EStableDiffusionMode::TextToImage;
    /** Empty for text to image. */
    FImage SourceImage;
    /** Used by inpainting only. */
    FImage MaskImage;
    FStableDiffusionCompletion OnComplete;
};
