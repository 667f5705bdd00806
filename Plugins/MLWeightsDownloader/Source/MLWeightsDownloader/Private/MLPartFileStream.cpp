// The partial-file sink of a download; see MLPartFileStream.h.

#include "MLPartFileStream.h"

#include "HAL/FileManager.h"
#include "Misc/FileHelper.h"

#include <cstdlib>

int64 ParseContentRangeStart(const FString& Value)
{
    const size_t Bytes = Value.find("bytes ");
    if (Bytes == FString::npos)
        return -1;
    char* End = nullptr;
    const long long First = std::strtoll(Value.c_str() + Bytes + 6, &End, 10);
    return (End && *End == '-' && First >= 0) ? int64(First) : -1;
}

int64 ParseContentRangeTotal(const FString& Value)
{
    const size_t Slash = Value.rfind('/');
    if (Slash == FString::npos)
        return -1;
    char* End = nullptr;
    const long long Total = std::strtoll(Value.c_str() + Slash + 1, &End, 10);
    // End still at the start means that no digit was read, which tells "*" from a real total of 0.
    return (End && End != Value.c_str() + Slash + 1 && Total >= 0) ? int64(Total) : -1;
}

FString FMLPartFileStream::ReadValidator(const FString& PartPath)
{
    FString Text;
    // A validator is a short header value; anything longer is not one of ours.
    if (!FFileHelper::LoadFileToString(Text, ValidatorPath(PartPath).c_str(), 1024))
        return FString();
    // A line break cannot be part of a header value, so such a text counts as no validator and the
    // file is fetched whole.
    return Text.find_first_of("\r\n") == FString::npos ? Text : FString();
}

FString FMLPartFileStream::ResponseValidator(const IHttpResponse& Response)
{
    const FString ETag = Response.GetHeader("ETag");
    if (!ETag.empty() && ETag.rfind("W/", 0) != 0)
        return ETag;  // a weak tag cannot stand in If-Range
    return Response.GetHeader("Last-Modified");
}

void FMLPartFileStream::Decide()
{
    const FHttpRequestPtr Owner = Request.lock();
    const FHttpResponsePtr Response = Owner ? Owner->GetResponse() : nullptr;
    const int32 Code = Response ? Response->GetResponseCode() : 0;
    // Set first, so that a missing response or an answer that fits neither case below leaves the
    // partial file unopened.
    State = EState::Discarding;
    if (Code == 200)
    {
        State = EState::Fresh;
        // The new version's validator, or none: a partial file without one is never resumed.
        const FString NewValidator = ResponseValidator(*Response);
        // The old validator must go too, or a later resume would pair the new bytes with the
        // previous version.
        if (NewValidator.empty() || NewValidator.size() > 1024 || NewValidator.find_first_of("\r\n") != FString::npos)
            IFileManager::Get().Delete(ValidatorPath(PartPath).c_str());
        else
            FFileHelper::SaveStringToFile(NewValidator, ValidatorPath(PartPath).c_str());
    }
    else if (Code == 206 && ResumeFrom > 0 && ParseContentRangeStart(Response->GetHeader("Content-Range")) == ResumeFrom)
    {
        // A server that ignores If-Range but names its version still gives itself away.
        const FString Answered = ResponseValidator(*Response);
        if (Answered.empty() || Answered == Validator)
            State = EState::Appending;
    }
    if (State == EState::Discarding)
        return;
    // Opened only once the answer is known, because "wb" empties the file at once while "ab" keeps
    // the earlier bytes.
    File = std::fopen(PartPath.c_str(), State == EState::Appending ? "ab" : "wb");
    if (!File)
    {
        State = EState::Broken;
        return;
    }
    // The buffer has to be set before the first write to the file; it holds 1 MiB.
    std::setvbuf(File, nullptr, _IOFBF, 1 << 20);
}

bool FMLPartFileStream::Write(const uint8* Data, int64 Size)
{
    if (State == EState::Undecided)
        Decide();
    switch (State)
    {
    case EState::Fresh:
    case EState::Appending:
        return std::fwrite(Data, 1, size_t(Size), File) == size_t(Size);
    case EState::Discarding:
        // The sum runs over all writes: 65536 bytes in total are still taken, and the write that
        // passes this returns false.
        Discarded += Size;
        return Discarded <= MaxDiscardedBytes;
    default:
        return false;
    }
}

void FMLPartFileStream::Finish()
{
    if (State == EState::Undecided)
        Decide();
    Close();
}

void FMLPartFileStream::Close()
{
    if (File)
        std::fclose(File);
    // Makes a second Close harmless, as when the destructor runs after Finish.
    File = nullptr;
}
