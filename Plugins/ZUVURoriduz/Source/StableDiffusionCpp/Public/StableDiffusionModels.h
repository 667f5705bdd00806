#pragma once

// The catalogue of local diffusion models: their weight files with the hub addresses, what each
// accepts, the graphics card's memory tier and the low-memory decision. All of it is constant but
// for the settings below and may be read from any thread.

#include "MLWeightCatalogue.h"
#include "StableDiffusionTypes.h"

#include <atomic>

/** The hub settings every model service shares; the weight files' addresses come from the one
    weight-file table (MLWeightCatalogue.h). */
using FStableDiffusionModelSettings = FMLModelHubSettings;

/** The dedicated video memory the tier is computed from, in bytes; 0 or less is unknown. The
    renderer here reports no dedicated video memory, so it stays unknown unless a setting (or a
    test) states the card's memory. */
struct FStableDiffusionGpuMemory
{
    static std::atomic<int64>& DedicatedVideoMemoryBytes();
};

/** The model's row; a value past the last model gets the first model's row. */
FStableDiffusionModelInfo GetStableDiffusionModelInfo(EStableDiffusionModel Model);
/** The model's weight files in load order; none for a value past the last model. The two large
    FLUX.1 models take smaller quantisations on a card of tier 8 or of unknown memory. */
std::vector<FStableDiffusionWeightFile> GetStableDiffusionModelFiles(EStableDiffusionModel Model);
/** 0 (unknown), 8, 12, 16, 24 or 32. */
uint8 GetStableDiffusionGpuMemoryTier();
/** True when the card's tier is known and not above the model's VramTierGB. */
bool IsStableDiffusionLowVram(EStableDiffusionModel Model);
