#pragma once

// What callers of the weights downloader pass and get: the files to fetch and the report every
// callback receives (status, paths, byte counts, place in a multi-file request, error text).

#include "CoreMinimal.h"
#include "UObject/ObjectMacros.h"

#include <functional>

class UEnum;

struct FMLWeightFile
{
    FString URL;
    FString FileName;
    /** The file's size in bytes when the caller knows it, else 0: a file of another size is not the
        file (a present one counts as absent, a download that ends otherwise fails). */
    int64 Size = 0;
};

enum class EMLWeightsDownloadStatus : uint8
{
    Started = 0,
    Progress = 1,
    Completed = 2,
    Failed = 3,
};
DECLARE_ENUM(EMLWeightsDownloadStatus);

struct FMLWeightsDownloadResult
{
    EMLWeightsDownloadStatus Status = EMLWeightsDownloadStatus::Started;
    FString URL;
    FString FileName;
    FString LocalPath;
    int64 BytesReceived = 0;
    /** The file's full size when known, else 0. */
    int64 TotalBytes = 0;
    int32 FileIndex = 0;
    int32 FileCount = 1;
    float Progress = 0.0f;
    /** Why it failed; empty unless Status is Failed. */
    FString Error;
};

using FMLWeightsDownloadCallback = std::function<void(const FMLWeightsDownloadResult&)>;
