// The model table of image segmentation.

#include "Sam3CppModels.h"

// Maps each model choice to its weight file name, with EdgeTAM for every value that has no case,
// and looks that file up through MLWeights.
FString GetSam3ModelFileName(ESam3Model Model)
{
    switch (Model)
    {
    case ESam3Model::SAM2_1_HieraTiny:
        return "sam2.1_hiera_tiny_f16.ggml";
    case ESam3Model::SAM3_Visual:
        return "sam3-visual-f16.ggml";
    case ESam3Model::SAM3_Full:
        return "sam3-f16.ggml";
    default:
        return "edgetam_f16.ggml";
    }
}

FMLWeightFile FindSam3ModelFile(ESam3Model Model)
{
    return MLWeights::GetWeightFile(GetSam3ModelFileName(Model));
}
