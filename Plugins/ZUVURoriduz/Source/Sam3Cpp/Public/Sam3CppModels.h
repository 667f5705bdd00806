#pragma once

// The weight file of each segmentation model; where the model hub keeps it comes from the one
// weight-file table (MLWeightCatalogue.h), whose hub address and accounts are settings, so tests
// and mirrors can point them elsewhere.

#include "MLWeightCatalogue.h"
#include "Sam3CppTypes.h"

/** The hub settings every model service shares. */
using FSam3CppModelSettings = FMLModelHubSettings;

/** The model's weight file name; values without a row of their own take EdgeTAM's. */
FString GetSam3ModelFileName(ESam3Model Model);
/** The model's weight file (address and file name). */
FMLWeightFile FindSam3ModelFile(ESam3Model Model);
