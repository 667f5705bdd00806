#pragma once

// The weight file of each local text model and where the model hub keeps it. The hub's base
// address is a setting, so tests and mirrors can point it elsewhere.

#include "LlamaCppTypes.h"
#include "MLWeightsDownloadTypes.h"

#include <optional>

struct FLlamaCppModelSettings
{
    FString ModelHubBaseAddress = "https://huggingface.co";

    static FLlamaCppModelSettings& Get();
};

/** The model's weight file (address and file name); none for a value without a model. */
std::optional<FMLWeightFile> FindLlamaCppModelFile(ELlamaCppModel Model);
