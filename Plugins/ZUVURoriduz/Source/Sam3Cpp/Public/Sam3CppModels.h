#pragma once

// The weight file of each segmentation model and where the model hub keeps it. The hub's base
// address and the publishing account are settings, so tests and mirrors can point them elsewhere.

#include "MLWeightsDownloadTypes.h"
#include "Sam3CppTypes.h"

struct FSam3CppModelSettings
{
    FString ModelHubBaseAddress = "https://huggingface.co";
    /** The account whose repository "sam3.cpp" holds the converted weights. */
    FString WeightsAccount = "sam3cpp";

    static FSam3CppModelSettings& Get();
};

/** The model's weight file name; values without a row of their own take EdgeTAM's. */
FString GetSam3ModelFileName(ESam3Model Model);
/** The model's weight file (address and file name). */
FMLWeightFile FindSam3ModelFile(ESam3Model Model);
