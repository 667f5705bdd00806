// The model table of local text generation.

#include "LlamaCppModels.h"

FLlamaCppModelSettings& FLlamaCppModelSettings::Get()
{
    static FLlamaCppModelSettings Settings;
    return Settings;
}

std::optional<FMLWeightFile> FindLlamaCppModelFile(ELlamaCppModel Model)
{
    if (Model != ELlamaCppModel::Qwen3_4B_Instruct_2507_Q4_K_M)
        return std::nullopt;
    const FString FileName = "Qwen3-4B-Instruct-2507-Q4_K_M.gguf";
    const FString Repository = "/unsloth/Qwen3-4B-Instruct-2507-GGUF";
    return FMLWeightFile{FLlamaCppModelSettings::Get().ModelHubBaseAddress + Repository + "/resolve/main/" + FileName, FileName};
}
