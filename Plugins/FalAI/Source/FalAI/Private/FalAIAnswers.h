#pragma once

// The hosted image service's answers read from their bytes, apart from the HTTP exchanges that
// carry them: the submit reply (where to poll and fetch), a status reply (how the job stands),
// the result description (where its image is) and an inline image address. Each takes the text
// as it came and returns what it holds or the failure the user reads; none throws, and none
// trusts a member's type, range or presence.

#include "CoreMinimal.h"

#include <vector>

namespace FalAIAnswers
{
struct FSubmitAnswer
{
    /** Empty when the reply names both a status and a result address. */
    FString Error;
    FString RequestId, StatusURL, ResponseURL, CancelURL;
};
FSubmitAnswer ReadSubmitReply(const FString& Text);

enum class EJobStage : uint8
{
    /** Not a JSON object: asked again at the next poll. */
    Unreadable,
    InQueue,
    InProgress,
    Completed,
    Failed,
};

struct FStatusAnswer
{
    EJobStage Stage = EJobStage::Unreadable;
    /** What the service said went wrong, for a failed job. */
    FString Error;
    /** A whole number in 0..int32 range, else -1. */
    int32 QueuePosition = -1;
};
FStatusAnswer ReadStatusReply(const FString& Text);

struct FResultAnswer
{
    /** Empty when the description names an image. */
    FString Error;
    FString ImageURL;
    /** The image is carried in ImageURL itself ("data:" address). */
    bool bInline = false;
};
FResultAnswer ReadResultReply(const FString& Text);

/** At most this many bytes of a reply body go into a failure the user reads. */
constexpr size_t MaxExcerptBytes = 200;
/** The start of Body as a line the user can read: printable text and well-formed UTF-8 kept, control
    bytes and runs of white space as one space, any other byte as "?", cut after MaxExcerptBytes and
    then followed by "... (<size> bytes)". */
FString ReplyExcerpt(const FString& Body);

/** The bytes of a "data:<type>;base64,<bytes>" address into Bytes; else false with Error set. */
bool ReadDataAddress(const FString& Address, std::vector<uint8>& Bytes, FString& Error);
} // namespace FalAIAnswers
