#pragma once

// What callers of local text generation pass and get: the model, the options of one request with
// their defaults, and the completion that receives the text once, on the game thread.

#include "CoreMinimal.h"
#include "Templates/Function.h"
#include "UObject/ObjectMacros.h"

class UEnum;
class UScriptStruct;

/** The local models; one for now. */
enum class ELlamaCppModel : uint8
{
    /** Qwen3-4B-Instruct-2507, quantised as Q4_K_M, in a GGUF file. */
    Qwen3_4B_Instruct_2507_Q4_K_M = 0,
};
DECLARE_ENUM(ELlamaCppModel);

struct FLlamaCppRequest
{
    STRUCT_BODY(FLlamaCppRequest)

    ELlamaCppModel Model = ELlamaCppModel::Qwen3_4B_Instruct_2507_Q4_K_M;
    FString SystemPrompt;
    /** The most tokens to generate. */
    int32 MaxTokens = 512;
    /** 0 or less selects greedy decoding. */
    float Temperature = 0.7f;
    /** 0 or less leaves the top-k filter out. */
    int32 TopK = 40;
    /** Used only when strictly between 0 and 1. */
    float TopP = 0.95f;
    /** Used only when strictly between 0 and 1. */
    float MinP = 0.05f;
    /** Negative means a random seed. */
    int64 Seed = -1;
    /** 0 or less means 4096. */
    int32 ContextSize = 4096;
};

/** Called once on the game thread: the text on success; false and an empty text on failure, on a
    stop between tokens and when the service shut down before the request ran. */
using FLlamaCppCompletion = TUniqueFunction<void(bool bSuccess, const FString& Text)>;
