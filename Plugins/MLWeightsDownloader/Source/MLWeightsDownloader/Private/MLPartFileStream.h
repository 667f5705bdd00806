#pragma once

// The sink of one download's body: the "<file>.part" file. It opens on the first byte, once the
// response is known: a 206 answer to a range request that starts where the partial file ends
// appends to it; any other answer starts the file afresh. Writes are buffered.

#include "Http/IHttpRequest.h"

#include <cstdio>
#include <memory>

class FMLPartFileStream final : public IHttpBodyStream
{
public:
    FMLPartFileStream(FString InPartPath, int64 InResumeFrom) : PartPath(std::move(InPartPath)), ResumeFrom(InResumeFrom) {}
    ~FMLPartFileStream() override { Close(); }

    void SetRequest(const FHttpRequestPtr& InRequest) { Request = InRequest; }
    bool Write(const uint8* Data, int64 Size) override;
    /** Opens the file as the first byte would (so an empty fresh body empties it), then closes it. */
    void Finish();
    void Close();
    /** Whether the body is being appended to an earlier partial file. */
    bool IsResuming() const { return bResuming; }

private:
    bool Open();

    FString PartPath;
    int64 ResumeFrom = 0;
    std::weak_ptr<IHttpRequest> Request;
    std::FILE* File = nullptr;
    bool bOpened = false;
    bool bResuming = false;
};

/** The first byte position of a "Content-Range: bytes <first>-<last>/<total>" value, or -1. */
int64 ParseContentRangeStart(const FString& Value);
/** The total of a Content-Range value, or -1 when absent or "*". */
int64 ParseContentRangeTotal(const FString& Value);
