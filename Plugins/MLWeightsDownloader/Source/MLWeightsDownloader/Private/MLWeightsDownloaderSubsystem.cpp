// The weights downloader. One in-flight record per file: its callbacks, byte counts, HTTP request
// and partial-file sink. The body streams into the partial file; on completion the file is checked
// against the length the server announced and the size the caller knows before it takes the final
// name, so a truncated or foreign transfer never passes for the file. Partial files that hold only
// bytes of a successful answer survive cancels, dropped connections and time-outs and are resumed
// with a range request bound to the server's validator; any other answer deletes them. Only 200,
// or 206 to our own range request, counts as a body: 204 and 205 carry none.

#include "MLWeightsDownloaderSubsystem.h"

#include "MLPartFileStream.h"

#include "Engine/Engine.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformProcess.h"
#include "Http/HttpModule.h"
#include "Misc/Paths.h"
#include "Modules/ModuleManager.h"
#include "UObject/Reflection.h"

#include <algorithm>
#include <cstdio>

DECLARE_LOG_CATEGORY_EXTERN(LogMLWeightsDownloader, Log, All);
DEFINE_LOG_CATEGORY(LogMLWeightsDownloader);

IMPLEMENT_ENUM(EMLWeightsDownloadStatus, "MLWeightsDownloader", Started, Progress, Completed, Failed)

BEGIN_OBJECT_CLASS(UMLWeightsDownloaderSubsystem, "MLWeightsDownloader")
END_OBJECT_CLASS()

namespace
{
/** The module has no start-up work of its own. */
class FMLWeightsDownloaderModule : public IModuleInterface
{
};
} // namespace
IMPLEMENT_MODULE(FMLWeightsDownloaderModule, MLWeightsDownloader);

// One record is shared by the InFlight map and the callbacks bound to its request. The record
// holds the request and the request's callbacks hold the record, a cycle that Complete breaks by
// resetting Request.
struct FMLInFlightDownload
{
    FString URL, FileName, LocalPath, PartPath;
    std::vector<FMLWeightsDownloadCallback> Callbacks;
    int64 BytesReceived = 0;
    int64 TotalBytes = 0;
    // The size of the partial file when the request was made. It is what was asked for, not what
    // was granted: a server may still answer with the whole file, so the code checks IsResuming
    // before adding it.
    int64 ResumeFrom = 0;
    /** The size the caller knows, else 0. */
    int64 ExpectedSize = 0;
    FHttpRequestPtr Request;
    std::shared_ptr<FMLPartFileStream> Stream;
    // Set by CancelDownload. It keeps a second cancel from reaching the request and lets Complete
    // give "cancelled" as the reason.
    bool bCancelled = false;
};

namespace
{
// Fills in just the status and the names; byte counts, progress and error text are left to the
// caller.
FMLWeightsDownloadResult MakeResult(EMLWeightsDownloadStatus Status, const FMLInFlightDownload& Download)
{
    FMLWeightsDownloadResult Result;
    Result.Status = Status;
    Result.URL = Download.URL;
    Result.FileName = Download.FileName;
    Result.LocalPath = Download.LocalPath;
    return Result;
}

void Report(const FMLInFlightDownload& Download, const FMLWeightsDownloadResult& Result)
{
    // A callback may cancel or start downloads; it must not see the list change under it.
    const std::vector<FMLWeightsDownloadCallback> Callbacks = Download.Callbacks;
    // The loop runs over the copy, so a callback that joins during it is first called at the next
    // report; RequestDownload has already given it its own Started.
    for (const FMLWeightsDownloadCallback& Callback : Callbacks)
        if (Callback)
            Callback(Result);
}

/** The file's full size from the response: the range total of a 206, else its content length;
    0 when unknown. */
int64 AnnouncedTotal(const IHttpResponse& Response, int64 ResumeFrom, bool bResuming)
{
    if (bResuming)
    {
        // The range total is preferred because the content length of a 206 covers just the part
        // being sent. For "bytes 600-999/1000" this gives 1000.
        const int64 RangeTotal = ParseContentRangeTotal(Response.GetHeader("Content-Range"));
        if (RangeTotal > 0)
            return RangeTotal;
        return Response.GetContentLength() > 0 ? ResumeFrom + Response.GetContentLength() : 0;
    }
    return std::max<int64>(Response.GetContentLength(), 0);
}

void OnProgress(FMLInFlightDownload& Download, int32& LastPercent, uint64 Received)
{
    const FHttpResponsePtr Response = Download.Request ? Download.Request->GetResponse() : nullptr;
    const bool bResuming = Download.Stream && Download.Stream->IsResuming();
    // The request counts the bytes of this transfer alone, so the part already on disk is added,
    // but only if the server really continues it.
    const int64 Offset = bResuming ? Download.ResumeFrom : 0;
    Download.BytesReceived = Offset + int64(Received);
    Download.TotalBytes = Response ? AnnouncedTotal(*Response, Download.ResumeFrom, bResuming) : 0;
    // Without a total there is no percentage: the counts stay up to date for those who join, but
    // no progress is reported.
    if (Download.TotalBytes <= 0)
        return;
    const int32 Percent = int32(uint64(Download.BytesReceived) * 100 / uint64(Download.TotalBytes));
    // Reports come at least five points apart. LastPercent starts at -1, so the first needs 4
    // percent or more, and after a report at 4 the next needs 9.
    if (Percent < LastPercent + 5)
        return;
    LastPercent = Percent;
    UE_LOG(LogMLWeightsDownloader, Log, "%s  %3d%%  (%.1f / %.1f MB)", Download.FileName.c_str(), Percent,
           double(Download.BytesReceived) / 1048576.0, double(Download.TotalBytes) / 1048576.0);
    FMLWeightsDownloadResult Result = MakeResult(EMLWeightsDownloadStatus::Progress, Download);
    Result.BytesReceived = Download.BytesReceived;
    Result.TotalBytes = Download.TotalBytes;
    // The clamp holds the value at 1 if more bytes arrive than were announced.
    Result.Progress = std::clamp(float(double(Download.BytesReceived) / double(Download.TotalBytes)), 0.0f, 1.0f);
    Report(Download, Result);
}

/** Whether the file can be written: its folder exists (made when missing) and the partial file
    opens for appending. */
bool CanWritePartFile(const FString& PartPath)
{
    IFileManager::Get().MakeDirectory(FPaths::GetPath(PartPath).c_str(), true);
    // Opening with "ab" creates a missing file but does not shorten an existing one, so the bytes
    // kept for a resume survive this test.
    std::FILE* File = std::fopen(PartPath.c_str(), "ab");
    if (!File)
        return false;
    std::fclose(File);
    return true;
}

// State of one EnsureFiles call. Missing holds indexes into Files, and Current is a position in
// Missing and not in Files. The callback of each step holds the chain, which keeps it alive
// between files.
struct FDownloadChain
{
    std::vector<FMLWeightFile> Files;
    std::vector<int32> Missing;
    int32 Current = 0;
    FMLWeightsDownloadCallback Callback;
};

void RunChainStep(const std::shared_ptr<FDownloadChain>& Chain, TWeakObjectPtr<UMLWeightsDownloaderSubsystem> Weak);

// The two files go together, since a validator has meaning only for the bytes it was recorded
// with.
void DeletePartFile(const FString& PartPath)
{
    IFileManager::Get().Delete(PartPath.c_str());
    IFileManager::Get().Delete(FMLPartFileStream::ValidatorPath(PartPath).c_str());
}
} // namespace

UMLWeightsDownloaderSubsystem* UMLWeightsDownloaderSubsystem::Get()
{
    // Null until the engine exists, so callers have to check the result.
    return GEngine ? GEngine->GetEngineSubsystem<UMLWeightsDownloaderSubsystem>() : nullptr;
}

FString UMLWeightsDownloaderSubsystem::GetWeightsDirectory()
{
    return FPaths::Combine(FPlatformProcess::UserSettingsDir(), "Qelmark2", "Weights");
}

FString UMLWeightsDownloaderSubsystem::GetWeightFilePath(const FString& FileName)
{
    return FPaths::ConvertRelativePathToFull(FPaths::Combine(GetWeightsDirectory(), FileName));
}

bool UMLWeightsDownloaderSubsystem::IsFilePresent(const FMLWeightFile& File)
{
    const int64 Size = IFileManager::Get().FileSize(GetWeightFilePath(File.FileName).c_str());
    // With a known size of 1000, a file of 999 bytes counts as missing. Without a known size any
    // existing file passes, even an empty one.
    return Size >= 0 && (File.Size <= 0 || Size == File.Size);
}

void UMLWeightsDownloaderSubsystem::RequestDownload(const FString& URL, const FString& FileName, FMLWeightsDownloadCallback Callback)
{
    RequestDownload(FMLWeightFile{URL, FileName}, std::move(Callback));
}

void UMLWeightsDownloaderSubsystem::RequestDownload(const FMLWeightFile& File, FMLWeightsDownloadCallback Callback)
{
    const FString& URL = File.URL;
    const FString& Key = File.FileName;
    // Downloads are keyed by file name, not by address, so two requests for one file cannot write
    // to the same partial file. The later one joins, even if its URL differs.
    if (const auto Found = InFlight.find(Key); Found != InFlight.end())
    {
        FMLInFlightDownload& Download = *Found->second;
        Download.Callbacks.push_back(Callback);
        FMLWeightsDownloadResult Joined = MakeResult(EMLWeightsDownloadStatus::Started, Download);
        Joined.BytesReceived = Download.BytesReceived;
        Joined.TotalBytes = Download.TotalBytes;
        // Only the newcomer is told, with the counts so far; the others have had their Started.
        if (Callback)
            Callback(Joined);
        return;
    }

    auto Download = std::make_shared<FMLInFlightDownload>();
    Download->URL = URL;
    Download->FileName = File.FileName;
    Download->LocalPath = GetWeightFilePath(File.FileName);
    Download->PartPath = Download->LocalPath + ".part";
    Download->ExpectedSize = std::max<int64>(File.Size, 0);
    Download->Callbacks.push_back(std::move(Callback));

    // A file already in place is reported as Completed before this method returns, with no Started
    // before it and no entry in InFlight.
    if (IsFilePresent(File))
    {
        FMLWeightsDownloadResult Present = MakeResult(EMLWeightsDownloadStatus::Completed, *Download);
        Present.Progress = 1.0f;
        Report(*Download, Present);
        return;
    }
    // Tested before any request is made, so that an unwritable folder fails at once and not after
    // the transfer has begun.
    if (!CanWritePartFile(Download->PartPath))
    {
        FMLWeightsDownloadResult Failed = MakeResult(EMLWeightsDownloadStatus::Failed, *Download);
        Failed.Error = FString::Printf("failed to open file for writing: %s", Download->PartPath.c_str());
        UE_LOG(LogMLWeightsDownloader, Error, "%s", Failed.Error.c_str());
        Report(*Download, Failed);
        return;
    }

    // Only the rest of the version the partial file came from is asked for; without its validator
    // the file is fetched whole.
    const FString Validator = FMLPartFileStream::ReadValidator(Download->PartPath);
    // Stays 0 without a validator, and then no Range header is sent. A partial file of 600 bytes
    // with a validator leads to "bytes=600-".
    if (!Validator.empty())
        Download->ResumeFrom = std::max<int64>(IFileManager::Get().FileSize(Download->PartPath.c_str()), 0);
    // The stream gets the same offset and validator as the headers below, so it can check a 206
    // against what was asked.
    Download->Stream = std::make_shared<FMLPartFileStream>(Download->PartPath, Download->ResumeFrom, Validator);
    Download->Request = FHttpModule::Get().CreateRequest();
    // Needed before the first body byte, because the stream reads the response code through this
    // request to decide what to do with the body.
    Download->Stream->SetRequest(Download->Request);
    // Entered before Started is reported, so a callback that asks for the same file again joins
    // this download and does not begin a second one.
    InFlight[Key] = Download;

    Report(*Download, MakeResult(EMLWeightsDownloadStatus::Started, *Download));
    UE_LOG(LogMLWeightsDownloader, Log, "downloading %s -> %s", URL.c_str(), Download->LocalPath.c_str());

    IHttpRequest& Request = *Download->Request;
    Request.SetURL(URL);
    Request.SetVerb("GET");
    if (Download->ResumeFrom > 0)
    {
        Request.SetHeader("Range", FString::Printf("bytes=%lld-", (long long)Download->ResumeFrom));
        // If the server's version has changed, If-Range makes it send the whole file with a 200,
        // and the stream then starts the partial file afresh.
        Request.SetHeader("If-Range", Validator);
    }
    Request.SetActivityTimeout(ActivityTimeoutSeconds);
    Request.SetResponseBodyReceiveStream(Download->Stream);
    // Shared so that the value lasts from one progress call to the next.
    auto LastPercent = std::make_shared<int32>(-1);
    Request.OnRequestProgress64().BindLambda([Download, LastPercent](FHttpRequestPtr, uint64, uint64 Received) {
        OnProgress(*Download, *LastPercent, Received);
    });
    // The request can outlast the subsystem, so its callback holds a weak pointer. The record is
    // held strongly, so the waiting callbacks still hear of a failure.
    TWeakObjectPtr<UMLWeightsDownloaderSubsystem> Weak(this);
    Request.OnProcessRequestComplete().BindLambda([Weak, Download](FHttpRequestPtr, FHttpResponsePtr Response, bool bConnected) {
        if (UMLWeightsDownloaderSubsystem* Self = Weak.Get())
            Self->Complete(Download, Response, bConnected);
        else
            Report(*Download, [&] {
                FMLWeightsDownloadResult Gone = MakeResult(EMLWeightsDownloadStatus::Failed, *Download);
                Gone.Error = "MLWeightsDownloader subsystem went away";
                return Gone;
            }());
    });
    if (!Request.ProcessRequest())
    {
        // Removed before the report, so a callback that tries again gets a new download and does
        // not join the failed one.
        InFlight.erase(Key);
        FMLWeightsDownloadResult Failed = MakeResult(EMLWeightsDownloadStatus::Failed, *Download);
        Failed.Error = "HTTP -1 (connected=0)";
        Report(*Download, Failed);
    }
}

void UMLWeightsDownloaderSubsystem::Complete(const std::shared_ptr<FMLInFlightDownload>& Download, FHttpResponsePtr Response,
                                             bool bConnected)
{
    const int32 Code = Response ? Response->GetResponseCode() : -1;
    // Finish may decide on the answer and open the partial file with "wb". After a lost connection
    // Close is used instead, so a transfer that brought no byte leaves the earlier bytes alone.
    if (bConnected && Response)
        Download->Stream->Finish();  // a fresh empty body must still empty an old partial file
    else
        Download->Stream->Close();
    // Read after Finish, because an empty body is decided on only there.
    const bool bResuming = Download->Stream->IsResuming();
    // The partial file holds only bytes of the file itself, or the answer was something else.
    const bool bAccepted = Response && Download->Stream->IsAccepted();
    const bool bBody = bConnected && bAccepted;
    // The entry must be this very record: the map may have been cleared, or hold a newer download
    // of the same name, which has to stay.
    if (const auto Found = InFlight.find(Download->FileName); Found != InFlight.end() && Found->second == Download)
        InFlight.erase(Found);
    // Breaks the cycle between the record and its request, so that both can be freed.
    Download->Request.reset();

    FMLWeightsDownloadResult Result = MakeResult(EMLWeightsDownloadStatus::Failed, *Download);
    // Measured after the stream is closed, since buffered bytes reach the disk only then.
    const int64 Written = std::max<int64>(IFileManager::Get().FileSize(Download->PartPath.c_str()), 0);
    const int64 Expected = bBody ? AnnouncedTotal(*Response, Download->ResumeFrom, bResuming) : 0;
    const int64 Known = Download->ExpectedSize;
    // Tested before the case of a short file, because these bytes cannot be completed by a resume.
    // With a known size of 1000, an announced 1200 ends here and the file is deleted, while 600
    // bytes written of an announced 1000 go on to the next case and are kept.
    if (bBody && ((Expected > 0 && Known > 0 && Expected != Known) || (Known > 0 && Written > Known)))
    {
        Result.Error = FString::Printf("wrong size (%lld bytes, expected %lld)", (long long)std::max(Expected, Written),
                                       (long long)Known);
        UE_LOG(LogMLWeightsDownloader, Log, "download failed: %s; removing partial file %s", Result.Error.c_str(),
               Download->PartPath.c_str());
        DeletePartFile(Download->PartPath);
    }
    else if (bBody && ((Expected > 0 && Written != Expected) || (Known > 0 && Written != Known)))
    {
        // Kept: the next request resumes where this one stopped.
        Result.Error = FString::Printf("incomplete download (%lld of %lld bytes)", (long long)Written,
                                       (long long)(Expected > 0 ? Expected : Known));
        UE_LOG(LogMLWeightsDownloader, Log, "download failed: %s; keeping partial file %s", Result.Error.c_str(),
               Download->PartPath.c_str());
    }
    else if (bBody)
    {
        // Move takes the target first and the source second. If neither the server nor the caller
        // gave a size, there was nothing to compare and the body is taken as whole.
        if (IFileManager::Get().Move(Download->LocalPath.c_str(), Download->PartPath.c_str()))
        {
            UE_LOG(LogMLWeightsDownloader, Log, "download complete: %s", Download->LocalPath.c_str());
            Result.Status = EMLWeightsDownloadStatus::Completed;
            Result.Progress = 1.0f;
            Result.BytesReceived = Result.TotalBytes = Written;
            // With the partial file moved away there is nothing left for the validator to
            // describe.
            IFileManager::Get().Delete(FMLPartFileStream::ValidatorPath(Download->PartPath).c_str());
        }
        else
        {
            Result.Error = FString::Printf("failed to finalize download (move %s -> %s)", Download->PartPath.c_str(),
                                  Download->LocalPath.c_str());
            UE_LOG(LogMLWeightsDownloader, Error, "%s", Result.Error.c_str());
            DeletePartFile(Download->PartPath);
        }
    }
    else if ((Download->bCancelled || !bConnected) && (bAccepted || !Response || Download->Stream->IsUndecided()))
    {
        // Reached when the transfer stopped while the file's bytes were coming or before any body
        // byte came. The validator is kept as well, so the next request can resume. A cancel that
        // comes after a full, connected answer does not end here, since the cases above do not
        // look at bCancelled.
        Result.Error = Download->bCancelled ? FString("cancelled") : FString::Printf("HTTP %d (connected=%d)", Code, bConnected ? 1 : 0);
        UE_LOG(LogMLWeightsDownloader, Log, "download failed: %s; keeping partial file %s", Result.Error.c_str(),
               Download->PartPath.c_str());
    }
    else
    {
        // An answer other than the file's bytes: its partial file cannot be trusted for a resume.
        Result.Error = Download->bCancelled ? FString("cancelled")
                                            : FString::Printf("HTTP %d (connected=%d)", Code, bConnected ? 1 : 0);
        UE_LOG(LogMLWeightsDownloader, Log, "download failed: %s; removing partial file %s", Result.Error.c_str(),
               Download->PartPath.c_str());
        // For example a 404, or a 206 that starts at another byte than the one asked for. The next
        // request then starts from zero.
        DeletePartFile(Download->PartPath);
    }
    // Comes last, when the record is off the list and the files are settled, so a callback may ask
    // for the same file again.
    Report(*Download, Result);
}

void UMLWeightsDownloaderSubsystem::CancelDownload(const FString& URL)
{
    // Gathered first because completing a download erases it from InFlight, which must not happen
    // while the map is being walked. One address can serve several file names, so there may be
    // more than one match.
    std::vector<std::shared_ptr<FMLInFlightDownload>> Matching;
    for (const auto& [Key, Download] : InFlight)
        if (Download->URL.Equals(URL, ESearchCase::IgnoreCase))
            Matching.push_back(Download);
    for (const auto& Download : Matching)
    {
        if (Download->bCancelled)
            continue;
        Download->bCancelled = true;
        UE_LOG(LogMLWeightsDownloader, Log, "cancelling in-flight download: %s", URL.c_str());
        // The record is not removed here; that and the report to the callbacks are left to
        // Complete.
        if (Download->Request)
            Download->Request->CancelRequest();
    }
}

bool UMLWeightsDownloaderSubsystem::IsDownloading(const FString& URL) const
{
    // InFlight is keyed by file name, so finding an address takes a walk through the entries.
    return std::any_of(InFlight.begin(), InFlight.end(),
                       [&](const auto& Entry) { return Entry.second->URL.Equals(URL, ESearchCase::IgnoreCase); });
}

void UMLWeightsDownloaderSubsystem::EnsureFile(const FString& URL, const FString& FileName, FMLWeightsDownloadCallback Callback)
{
    RequestDownload(URL, FileName, std::move(Callback));
}

void UMLWeightsDownloaderSubsystem::EnsureFiles(std::vector<FMLWeightFile> Files, FMLWeightsDownloadCallback Callback)
{
    auto Chain = std::make_shared<FDownloadChain>();
    // Has to run before Files is moved into the chain. If the second of three files is present,
    // Missing becomes 0 and 2, and the counts reported later are out of two, not three.
    for (int32 i = 0; i < int32(Files.size()); ++i)
        if (!IsFilePresent(Files[size_t(i)]))
            Chain->Missing.push_back(i);
    Chain->Files = std::move(Files);
    Chain->Callback = std::move(Callback);
    if (Chain->Missing.empty())
    {
        FMLWeightsDownloadResult Done;
        Done.Status = EMLWeightsDownloadStatus::Completed;
        Done.Progress = 1.0f;
        // A count of 0 tells the caller that nothing had to be fetched.
        Done.FileCount = 0;
        if (Chain->Callback)
            Chain->Callback(Done);
        return;
    }
    const FMLWeightFile& First = Chain->Files[size_t(Chain->Missing.front())];
    FMLWeightsDownloadResult Started;
    Started.URL = First.URL;
    Started.FileName = First.FileName;
    Started.LocalPath = GetWeightFilePath(First.FileName);
    // This is the one start the caller hears of; the Started of each single file is dropped in
    // RunChainStep.
    Started.FileCount = int32(Chain->Missing.size());
    if (Chain->Callback)
        Chain->Callback(Started);
    RunChainStep(Chain, TWeakObjectPtr<UMLWeightsDownloaderSubsystem>(this));
}

namespace
{
// Fetches one file at a time: the callback of each finished file moves Current on and calls this
// again. A file that has turned up in the meantime completes at once, so the calls may nest.
void RunChainStep(const std::shared_ptr<FDownloadChain>& Chain, TWeakObjectPtr<UMLWeightsDownloaderSubsystem> Weak)
{
    const int32 Count = int32(Chain->Missing.size());
    if (Chain->Current >= Count)
    {
        FMLWeightsDownloadResult Done;
        Done.Status = EMLWeightsDownloadStatus::Completed;
        Done.FileIndex = Chain->Current;
        Done.FileCount = Count;
        Done.Progress = 1.0f;
        if (Chain->Callback)
            Chain->Callback(Done);
        return;
    }
    // Looked up anew at each step, because the subsystem may have gone away while the previous
    // file was loading.
    UMLWeightsDownloaderSubsystem* Self = Weak.Get();
    if (!Self)
    {
        FMLWeightsDownloadResult Gone;
        Gone.Status = EMLWeightsDownloadStatus::Failed;
        Gone.FileIndex = Chain->Current;
        Gone.FileCount = Count;
        Gone.Error = "MLWeightsDownloader subsystem went away";
        if (Chain->Callback)
            Chain->Callback(Gone);
        return;
    }
    const FMLWeightFile& File = Chain->Files[size_t(Chain->Missing[size_t(Chain->Current)])];
    Self->RequestDownload(File, [Chain, Weak, Count](const FMLWeightsDownloadResult& Report) {
        if (!Chain->Callback)
            return;
        FMLWeightsDownloadResult Passed = Report;
        Passed.FileIndex = Chain->Current;
        Passed.FileCount = Count;
        switch (Report.Status)
        {
        case EMLWeightsDownloadStatus::Progress: {
            const double Fraction = Report.TotalBytes != 0 ? double(Report.BytesReceived) / double(Report.TotalBytes) : 0.0;
            // Each file has the same weight whatever its size: with two files, half of the second
            // gives (1 + 0.5) / 2 = 0.75.
            Passed.Progress = Count < 1 ? 0.0f : std::clamp(float((Chain->Current + Fraction) / Count), 0.0f, 1.0f);
            Chain->Callback(Passed);
            break;
        }
        case EMLWeightsDownloadStatus::Completed:
            // Current must move on before the next step, or the same file would be requested
            // again. The caller is not told of single files finishing, just of the end of the
            // chain.
            ++Chain->Current;
            RunChainStep(Chain, Weak);
            break;
        case EMLWeightsDownloadStatus::Failed:
            // No further step is run, so one failure ends the chain and the files after it are not
            // requested. FileIndex names the one that failed.
            Chain->Callback(Passed);
            break;
        case EMLWeightsDownloadStatus::Started:
            break;
        }
    });
}
} // namespace

void UMLWeightsDownloaderSubsystem::Deinitialize()
{
    // Drops the map's hold on the records. Callbacks still bound to a request keep theirs, and
    // Complete copes with an entry that is no longer listed.
    InFlight.clear();
    Super::Deinitialize();
}
