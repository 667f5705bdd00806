#pragma once

// The sink of one download's body: the "<file>.part" file. It decides on the first byte (or at the
// end, for an empty body) what the answer is, and only the bytes of the file itself ever reach the
// partial file: a 200 starts it afresh, a 206 that continues it at its end (same version of the
// file, same starting byte) appends to it, and any other answer (an error page, a range that does
// not fit) leaves it untouched and is discarded, aborting past a small page. A fresh body records
// the server's validator beside the partial file, so that a later resume can ask for the rest of
// the very same version (If-Range) or get the whole file again. Writes are buffered.

#include "Http/IHttpRequest.h"

#include <cstdio>
#include <memory>

class FMLPartFileStream final : public IHttpBodyStream
{
public:
    /** The bytes of a refused answer read (and dropped) before the transfer is aborted. */
    static constexpr int64 MaxDiscardedBytes = 64 * 1024;

    /** ResumeFrom is the partial file's size when the request asked for the rest of Validator's
        version, else 0. */
    FMLPartFileStream(FString InPartPath, int64 InResumeFrom, FString InValidator)
        : PartPath(std::move(InPartPath)), ResumeFrom(InResumeFrom), Validator(std::move(InValidator))
    {
    }
    ~FMLPartFileStream() override { Close(); }

    void SetRequest(const FHttpRequestPtr& InRequest) { Request = InRequest; }
    bool Write(const uint8* Data, int64 Size) override;
    /** Decides on the answer as the first byte would (so an empty fresh body empties the partial
        file), then closes the file. */
    void Finish();
    void Close();
    /** Whether the answer carried the file's bytes, so that the partial file holds only them. */
    bool IsAccepted() const { return State == EState::Fresh || State == EState::Appending; }
    /** Whether no byte of the body has arrived yet, so the partial file is as it was. */
    bool IsUndecided() const { return State == EState::Undecided; }
    /** Whether the body is being appended to an earlier partial file. */
    bool IsResuming() const { return State == EState::Appending; }

    /** The file beside a partial file that holds its validator. */
    static FString ValidatorPath(const FString& PartPath) { return PartPath + ".validator"; }
    /** The validator a resume of PartPath may name in If-Range; empty when none was recorded. */
    static FString ReadValidator(const FString& PartPath);
    /** The response's validator that If-Range accepts: a strong ETag, else Last-Modified; empty
        when it has neither. */
    static FString ResponseValidator(const IHttpResponse& Response);

private:
    enum class EState : uint8
    {
        Undecided,
        Fresh,
        Appending,
        Discarding,
        Broken,
    };
    void Decide();

    FString PartPath;
    int64 ResumeFrom = 0;
    FString Validator;
    std::weak_ptr<IHttpRequest> Request;
    std::FILE* File = nullptr;
    EState State = EState::Undecided;
    int64 Discarded = 0;
};

/** The first byte position of a "Content-Range: bytes <first>-<last>/<total>" value, or -1. */
int64 ParseContentRangeStart(const FString& Value);
/** The total of a Content-Range value, or -1 when absent or "*". */
int64 ParseContentRangeTotal(const FString& Value);
