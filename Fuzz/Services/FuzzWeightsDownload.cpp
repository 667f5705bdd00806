// A weights download's answer, as hostile bytes: status, Content-Range and ETag headers and a body
// cut into pieces, written through the partial file's sink over an earlier partial file of the
// same name. Whatever the answer, the partial file afterwards holds only bytes of the file itself:
// the body alone after a fresh 200, the earlier bytes and the body after an accepted resume, and
// the earlier bytes untouched otherwise. The recorded validator is one line at most.
#include "MLPartFileStream.h"

#include "FuzzScratch.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace
{
class FAnswer : public IHttpResponse
{
public:
    int32 Code = 0;
    FString ContentRange, ETag;
    std::vector<uint8> Empty;
    FString GetURL() const override { return "http://127.0.0.1/file"; }
    int32 GetResponseCode() const override { return Code; }
    int64 GetContentLength() const override { return -1; }
    FString GetHeader(const FString& Name) const override { return Name == "Content-Range" ? ContentRange : Name == "ETag" ? ETag : FString(); }
    const std::vector<uint8>& GetContent() const override { return Empty; }
    FString GetContentAsString() const override { return FString(); }
};

class FRequest : public IHttpRequest
{
public:
    std::shared_ptr<FAnswer> Answer = std::make_shared<FAnswer>();
    bool bCancelled = false;
    FProgress Progress;
    FComplete Complete;
    void SetURL(const FString&) override {}
    FString GetURL() const override { return Answer->GetURL(); }
    void SetVerb(const FString&) override {}
    void SetHeader(const FString&, const FString&) override {}
    void SetContent(std::vector<uint8>) override {}
    void SetContentAsString(const FString&) override {}
    void SetTimeout(float) override {}
    void SetActivityTimeout(float) override {}
    void SetMaxResponseBytes(int64) override {}
    void SetResponseBodyReceiveStream(std::shared_ptr<IHttpBodyStream>) override {}
    FProgress& OnRequestProgress64() override { return Progress; }
    FComplete& OnProcessRequestComplete() override { return Complete; }
    bool ProcessRequest() override { return true; }
    void CancelRequest() override { bCancelled = true; }
    EHttpRequestStatus GetStatus() const override { return EHttpRequestStatus::Processing; }
    EHttpFailure GetFailure() const override { return EHttpFailure::None; }
    FHttpResponsePtr GetResponse() const override { return Answer; }
};

/** The text up to the next newline of Data (at most 300 bytes), moving past it. */
FString TakeLine(const uint8*& Data, size_t& Size)
{
    size_t Length = 0;
    while (Length < Size && Length < 300 && Data[Length] != '\n')
        ++Length;
    FString Line(reinterpret_cast<const char*>(Data), Length);
    const size_t Used = std::min(Size, Length + 1);
    Data += Used;
    Size -= Used;
    return Line;
}

std::vector<uint8> ReadAll(const std::string& Path)
{
    std::ifstream File(Path, std::ios::binary);
    return std::vector<uint8>(std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 2)
        return 0;
    static const int32 Codes[] = {200, 206, 206, 416, 404, 503, 302, 0};
    static const std::string PartPath = QelmarkFuzzing::ScratchFile("weights.bin.part");
    const int32 Code = Codes[Data[0] & 7];
    const bool bResuming = (Data[1] & 1) != 0;
    Data += 2;
    Size -= 2;
    const std::vector<uint8> Earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
    if (!QelmarkFuzzing::WriteFile(PartPath, Earlier.data(), Earlier.size()))
        std::abort();

    auto Request = std::make_shared<FRequest>();
    Request->Answer->Code = Code;
    Request->Answer->ContentRange = TakeLine(Data, Size);
    Request->Answer->ETag = TakeLine(Data, Size);
    const std::vector<uint8> Body(Data, Data + Size);
    FMLPartFileStream Stream(PartPath, bResuming ? int64(Earlier.size()) : 0, "\"v1\"");
    Stream.SetRequest(Request);
    for (size_t Offset = 0; Offset < Body.size() && !Request->bCancelled;)
    {
        const size_t Piece = std::min<size_t>(Body.size() - Offset, 1 + Body[Offset] % 97);
        if (!Stream.Write(Body.data() + Offset, int64(Piece)))
            break;
        Offset += Piece;
    }
    const bool bCutShort = Request->bCancelled;
    Stream.Finish();

    const std::vector<uint8> Part = ReadAll(PartPath);
    std::vector<uint8> Resumed = Earlier;
    Resumed.insert(Resumed.end(), Body.begin(), Body.end());
    if (!Stream.IsAccepted() && Part != Earlier)
        std::abort(); // a refused answer reached the partial file
    if (Stream.IsAccepted() && !bCutShort && Part != (Stream.IsResuming() ? Resumed : Body))
        std::abort();
    if (Stream.IsResuming() && Code != 206)
        std::abort();
    if (FMLPartFileStream::ReadValidator(PartPath).find_first_of("\r\n") != FString::npos)
        std::abort();
    return 0;
}
