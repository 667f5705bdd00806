#pragma once

// UMLWeightsDownloaderSubsystem: makes weight files present in the per-user weights folder
// ("Qelmark2/Weights" under the user's data folder), downloading missing ones over HTTP. A
// download streams into "<file>.part" and becomes the file only once its length matches what the
// server announced, so a file that exists is always whole. A partial file left by a cancel, a
// dropped connection or a time-out is resumed by the next request when the server honours ranges.
// Two requests for the same address and file share one download. Game thread only; callers learn
// the outcome through their callback, which may run before the call returns.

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
    /** Makes one file present; joins a running download of the same address and file. */
    void RequestDownload(const FString& URL, const FString& FileName, FMLWeightsDownloadCallback Callback);
    /** Stops the running download of an address (every file it is fetching); its partial file stays
        for a later resume. */
    void CancelDownload(const FString& URL);
    bool IsDownloading(const FString& URL) const;

    void Deinitialize() override;

private:
    struct FKeyLess
    {
        bool operator()(const std::pair<FString, FString>& A, const std::pair<FString, FString>& B) const;
    };
    void Complete(const std::shared_ptr<FMLInFlightDownload>& Download, FHttpResponsePtr Response, bool bConnected);

    /** Running downloads by (address without regard to case, file name). */
    std::map<std::pair<FString, FString>, std::shared_ptr<FMLInFlightDownload>, FKeyLess> InFlight;
};
