#pragma once

// The weights manager's names for the one weight-file table of the downloader module
// (MLWeightCatalogue.h), which the model services download from too.

#include "MLWeightCatalogue.h"

using EQKWeightsFileKind = EMLWeightsFileKind;
using FQKWeightFileInfo = FMLWeightFileInfo;
using FQKModelHubSettings = FMLModelHubSettings;

namespace QK
{
using MLWeights::FindKnownWeightFile;
using MLWeights::GetKnownWeightFiles;
using MLWeights::GetWeightFileURL;
} // namespace QK
