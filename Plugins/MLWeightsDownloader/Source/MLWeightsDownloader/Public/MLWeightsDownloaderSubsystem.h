#pragma once

// UMLWeightsDownloaderSubsystem: makes weight files present in the per-user weights folder
// ("Qelmark2/Weights" under the user's data folder), downloading missing ones over HTTP. A
// download streams into "<file>.part" and becomes the file only once its length matches what the
// server announced (and the size the caller knows, if any), so a file that exists is whole. The
// partial file only ever holds bytes of a successful answer; one left by a cancel, a dropped
// connection or a time-out is resumed by the next request, for the same version of the file only
// (If-Range on the validator the server gave). One file has one writer: every request for a file
// name that is already downloading joins that download. Game thread only; callers learn the
// outcome through their callback, which may run before the call returns.

#include "MLWeightsDownloadTypes.h"

#include "Http/HttpTypes.h"
#include "Subsystems/EngineSubsystem.h"

#include <map>
#include <memory>
#include <vector>

struct FMLInFlightDownload;

class UMLWeightsDownloaderSubsystem : public UEngineSubsystem
{
    OBJECT_BODY(UMLWeightsDownloaderSubsystem, UEngineSubsystem)

public:
    /** A download fails when no byte arrives for this many seconds. */
    static constexpr float ActivityTimeoutSeconds = 30.0f;

    static UMLWeightsDownloaderSubsystem* Get();
    static FString GetWeightsDirectory();
    static FString GetWeightFilePath(const FString& FileName);

    /** Makes every file present, fetching the missing ones in list order, with one callback for
        the whole list (FileIndex and FileCount count the missing files). */
    void EnsureFiles(std::vector<FMLWeightFile> Files, FMLWeightsDownloadCallback Callback);
    void EnsureFile(const FString& URL, const FString& FileName, FMLWeightsDownloadCallback Callback);
    /** Makes one file present; joins a running download of the same file. */
    void RequestDownload(const FString& URL, const FString& FileName, FMLWeightsDownloadCallback Callback);
    void RequestDownload(const FMLWeightFile& File, FMLWeightsDownloadCallback Callback);
    /** Whether the file is in the weights folder with the size the record gives (any size when it
        gives none). */
    static bool IsFilePresent(const FMLWeightFile& File);
    /** Stops the running download of an address (every file it is fetching); its partial file stays
        for a later resume. */
    void CancelDownload(const FString& URL);
    bool IsDownloading(const FString& URL) const;

    void Deinitialize() override;

private:
    void Complete(const std::shared_ptr<FMLInFlightDownload>& Download, FHttpResponsePtr Response, bool bConnected);

    /** Running downloads by file name. */
    std::map<FString, std::shared_ptr<FMLInFlightDownload>> InFlight;
};
