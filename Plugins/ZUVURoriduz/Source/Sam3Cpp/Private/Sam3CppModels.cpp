// The model table of image segmentation.

#include "Sam3CppModels.h"

FSam3CppModelSettings& FSam3CppModelSettings::Get()
{
    static FSam3CppModelSettings Settings;
    return Settings;
}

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
    const FSam3CppModelSettings& Settings = FSam3CppModelSettings::Get();
    const FString FileName = GetSam3ModelFileName(Model);
    return FMLWeightFile{Settings.ModelHubBaseAddress + "/" + Settings.WeightsAccount + "/sam3.cpp/resolve/main/" + FileName, FileName};
}
