#pragma once

// What stands in the way of the generation and segmentation services, in words for the user: the
// tools and the stamp browser check before they ask a service, and name the likely cause when a
// request comes back without a result, so a failure never ends in silence. Game thread.

#include "CoreMinimal.h"

namespace QK
{
enum class EQKService : uint8
{
    /** Image generation and editing on this machine (the stable-diffusion library and its weights). */
    LocalImages,
    /** Image generation and editing by fal.ai (its API key). */
    HostedImages,
    /** Segmentation for AI Select (the SAM 3 library and its weights). */
    Segmentation,
    /** Background removal (ONNX Runtime and the RMBG weights). */
    BackgroundRemoval,
};

/** What is missing before Service can run ("the fal.ai API key is not set ..."); empty when
    nothing known is missing. */
FText DescribeMissingForService(EQKService Service);

/** The reason to give when a request to Service came back without a result: what is missing, or
    else the service's likely failure (weights that did not download or load, a refused request). */
FText DescribeServiceFailure(EQKService Service);

/** "{What} failed: {Reason}." */
FText FormatServiceFailure(const FText& What, const FText& Reason);
} // namespace QK
