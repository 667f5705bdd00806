// The hosted image service's answers, as hostile text: each input is read as a submit reply, a
// status reply and a result description, as the client reads them. An accepted submit names both
// addresses it goes on with; a failed job says why; an accepted result names its image, and an
// inline one is decoded from its data address into an image whose pixels fill its size.
#include "FalAIAnswers.h"
#include "FalAIRequestState.h"

#include <cstdlib>

namespace
{
void ReadResult(const FString& Text)
{
    const FalAIAnswers::FResultAnswer Result = FalAIAnswers::ReadResultReply(Text);
    if (Result.Error.IsEmpty() == Result.ImageURL.IsEmpty())
        std::abort();
    if (!Result.bInline)
        return;
    std::vector<uint8> Bytes;
    FString Error;
    if (!FalAIAnswers::ReadDataAddress(Result.ImageURL, Bytes, Error))
    {
        if (Error.IsEmpty() || !Bytes.empty())
            std::abort();
        return;
    }
    FImage Image;
    if (FalAIImages::DecodeImage(Bytes, Image) &&
        (Image.SizeX < 1 || Image.SizeY < 1 || Image.RawData.size() != size_t(Image.SizeX) * size_t(Image.SizeY) * 4))
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const FString Text(reinterpret_cast<const char*>(Data), Size);

    const FalAIAnswers::FSubmitAnswer Submit = FalAIAnswers::ReadSubmitReply(Text);
    if (Submit.Error.IsEmpty() && (Submit.StatusURL.IsEmpty() || Submit.ResponseURL.IsEmpty()))
        std::abort();

    const FalAIAnswers::FStatusAnswer Status = FalAIAnswers::ReadStatusReply(Text);
    if (Status.QueuePosition < -1 || (Status.Stage == FalAIAnswers::EJobStage::Failed) == Status.Error.IsEmpty())
        std::abort();

    ReadResult(Text);
    return 0;
}
