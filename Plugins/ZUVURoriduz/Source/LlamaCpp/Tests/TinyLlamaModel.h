#pragma once

// A tiny llama-architecture model the tests write themselves: two layers, a 64-wide embedding and
// a small vocabulary (control tokens, the chat markers, 256 byte tokens and a few words). Attention
// and feed-forward outputs are zero, so each position's hidden state is its token's embedding and
// the next token is a fixed successor of the current one: generation follows the chain the test
// gives ("<0x0A>" -> "Alpha" -> ... -> "</s>"), deterministically and in well under a second.

#include "CoreMinimal.h"

#include <utility>
#include <vector>

struct FTinyLlamaModel
{
    /** Pairs (token, next token) by token text; the newline that ends the assistant opening is "<0x0A>". */
    std::vector<std::pair<FString, FString>> Successors;
    /** The model's chat template; empty writes a model without one. */
    FString ChatTemplate;
    uint32 TrainContextLength = 32768;

    /** A chat-style template (the chat-marker format). */
    static FString ChatMarkerTemplate();
    bool Write(const FString& Path) const;
};
