#pragma once

// The weight file of each local text model; where the model hub keeps it comes from the one
// weight-file table (MLWeightCatalogue.h), whose hub address is a setting, so tests and mirrors
// can point it elsewhere.

#include "LlamaCppTypes.h"
#include "MLWeightCatalogue.h"

#include <optional>

/** The hub settings every model service shares. */
using FLlamaCppModelSettings = FMLModelHubSettings;

/** The model's weight file (address and file name); none for a value without a model. */
std::optional<FMLWeightFile> FindLlamaCppModelFile(ELlamaCppModel Model);
