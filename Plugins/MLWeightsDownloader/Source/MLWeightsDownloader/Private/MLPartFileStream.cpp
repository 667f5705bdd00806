// The partial-file sink of a download; see MLPartFileStream.h.

#include "MLPartFileStream.h"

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
    return (End && End != Value.c_str() + Slash + 1 && Total >= 0) ? int64(Total) : -1;
}

bool FMLPartFileStream::Open()
{
    bOpened = true;
    const FHttpRequestPtr Owner = Request.lock();
    const FHttpResponsePtr Response = Owner ? Owner->GetResponse() : nullptr;
    bResuming = ResumeFrom > 0 && Response && Response->GetResponseCode() == 206 &&
                ParseContentRangeStart(Response->GetHeader("Content-Range")) == ResumeFrom;
    File = std::fopen(PartPath.c_str(), bResuming ? "ab" : "wb");
    if (File)
        std::setvbuf(File, nullptr, _IOFBF, 1 << 20);
    return File != nullptr;
}

bool FMLPartFileStream::Write(const uint8* Data, int64 Size)
{
    if (!bOpened && !Open())
        return false;
    return File && std::fwrite(Data, 1, size_t(Size), File) == size_t(Size);
}

void FMLPartFileStream::Finish()
{
    if (!bOpened)
        Open();
    Close();
}

void FMLPartFileStream::Close()
{
    if (File)
        std::fclose(File);
    File = nullptr;
}
