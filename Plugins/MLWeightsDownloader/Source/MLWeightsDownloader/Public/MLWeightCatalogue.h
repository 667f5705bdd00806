#pragma once

// The one table of the weight files the application's local models use: the local file name in
// the weights folder, its kind, the model it belongs to, where on the model hub it lives and, when
// known, its size. The model services take their download addresses from it and the weights
// manager its names and kinds, so both always ask for a file at the same address and one file has
// one download. The hub's base address (a mirror, or a test server) and the accounts of the
// repositories that are not fixed are settings.

#include "MLWeightsDownloadTypes.h"

#include <span>

/** What a weights file serves; also the weights list's sort order. */
enum class EMLWeightsFileKind : uint8
{
    ImageGeneration = 0,
    LanguageModel = 1,
    Segmentation = 2,
    ImageProcessing = 3,
    Unknown = 4,
};

/** The account of a repository, where the table leaves it to a setting. */
enum class EMLHubAccount : uint8
{
    Fixed,       // the repository names its account
    SamWeights,  // the converted weights of the segmentation library
    ZImageTurbo,
    Flux1Schnell,
    FluxTextEncoders,
    Flux2Klein,
};

/** One row of the table. */
struct FMLWeightFileInfo
{
    const char* FileName;
    EMLWeightsFileKind Kind;
    /** The model(s) the file serves, as the weights manager shows it. */
    const char* Model;
    EMLHubAccount Account;
    /** "account/repository", or only the repository when Account is not Fixed. */
    const char* Repository;
    /** The file's path in the repository. */
    const char* RemotePath;
    /** Bytes, when known; 0 otherwise. */
    int64 Size = 0;
};

/** Where the model hub is. */
struct FMLModelHubSettings
{
    FString ModelHubBaseAddress = "https://huggingface.co";
    FString SamWeightsAccount = "sam3cpp";
    FString ZImageTurboAccount = "leejet";
    FString Flux1SchnellAccount = "leejet";
    FString FluxTextEncodersAccount = "comfyanonymous";
    FString Flux2KleinAccount = "leejet";

    /** The process-wide settings every download address is made from; read once from the section
        "/Script/MLWeightsDownloader.MLModelHubSettings" of the engine config, where set. */
    static FMLModelHubSettings& Get();
};

namespace MLWeights
{
/** Every weight file the model services name, each file once, in table order. */
std::span<const FMLWeightFileInfo> GetKnownWeightFiles();
/** The row of FileName (compared without regard to case), or null. */
const FMLWeightFileInfo* FindKnownWeightFile(const FString& FileName);
/** The file's download address: base, "/", account and repository, "/resolve/main/", remote path. */
FString GetWeightFileURL(const FMLWeightFileInfo& File, const FMLModelHubSettings& Settings = FMLModelHubSettings::Get());
/** What to hand the downloader for the row of FileName (address from the current settings, known
    size); a record without address for a name the table does not hold. */
FMLWeightFile GetWeightFile(const FString& FileName);
} // namespace MLWeights
