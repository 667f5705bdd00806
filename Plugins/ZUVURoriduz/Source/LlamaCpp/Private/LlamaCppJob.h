#pragma once

// One queued generation: the prompt, a copy of the options and the caller's completion.

#include "LlamaCppTypes.h"

struct FLlamaCppJob
{
    FString UserPrompt;
    FLlamaCppRequest Options;
    FLlamaCppCompletion OnComplete;
};
