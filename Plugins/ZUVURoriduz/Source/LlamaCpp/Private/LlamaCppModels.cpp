// The model table of local text generation.

#include "LlamaCppModels.h"

std::optional<FMLWeightFile> FindLlamaCppModelFile(ELlamaCppModel Model)
{
    if (Model != ELlamaCppModel::Qwen3_4B_Instruct_2507_Q4_K_M)
        return std::nullopt;
    return MLWeights::GetWeightFile("Qwen3-4B-Instruct-2507-Q4_K_M.gguf");
}
