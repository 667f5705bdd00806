#pragma once

// The weight files the application's model services download, as one table: the local file name in
// the weights folder, its kind, the model it belongs to, and where on the model hub it lives. The
// hub's base address and the accounts of the repositories that are not fixed are settings, so a
// mirror (or a test server) can stand in.

#include "CoreMinimal.h"

#include <span>

/** What a weights file serves; also the list's sort order. */
enum class EQKWeightsFileKind : uint8
{
    ImageGeneration = 0,
    LanguageModel = 1,
    Segmentation = 2,
    ImageProcessing = 3,
    Unknown = 4,
};

/** The account of a repository, where the table leaves it to a setting. */
enum class EQKHubAccount : uint8
{
    Fixed,       // the repository names its account
    SamWeights,  // the converted weights of the segmentation library
    ZImageGguf,
    FluxSchnellGguf,
    FluxTextEncoders,
    Flux2KleinGguf,
};

/** One row of the table. */
struct FQKWeightFileInfo
{
    const char* FileName;
    EQKWeightsFileKind Kind;
    /** The model(s) the file serves, as the weights manager shows it. */
    const char* Model;
    EQKHubAccount Account;
    /** "account/repository", or only the repository when Account is not Fixed. */
    const char* Repository;
    /** The file's path in the repository. */
    const char* RemotePath;
};

/** Where the model hub is. */
struct FQKModelHubSettings
{
    FString BaseAddress = "https://huggingface.co";
    FString SamWeightsAccount = "PABannier";
    FString ZImageGgufAccount = "leejet";
    FString FluxSchnellGgufAccount = "city96";
    FString FluxTextEncodersAccount = "comfyanonymous";
    FString Flux2KleinGgufAccount = "leejet";

    /** The process-wide settings every download address is made from; read once from the section
        "/Script/QelmarkAppCore.QKModelHubSettings" of the engine config, where set. */
    static FQKModelHubSettings& Get();
};

namespace QK
{
/** Every weight file the model services name, each file once, in table order. */
std::span<const FQKWeightFileInfo> GetKnownWeightFiles();
/** The row of FileName (compared without regard to case), or null. */
const FQKWeightFileInfo* FindKnownWeightFile(const FString& FileName);
/** The file's download address: base, "/", account and repository, "/resolve/main/", remote path. */
FString GetWeightFileURL(const FQKWeightFileInfo& File, const FQKModelHubSettings& Settings = FQKModelHubSettings::Get());
} // namespace QK
