// The stamp pair writer: description text, unique names and the PNG.

#include "StampBrowser/QKStampFiles.h"

#include "Image/ImageUtils.h"
#include "Misc/Paths.h"

#include <nlohmann/json.hpp>

#include <cstring>
#include <filesystem>
#include <string>

namespace QK
{
std::optional<FString> BuildStampDescription(EQKStampOutputType OutputType, const FString& ImageFileName)
{
    nlohmann::ordered_json Description;
    if (OutputType == EQKStampOutputType::Alpha)
    {
        Description["type"] = "AlphaMask";
        Description["use_as_alpha_channel"] = "Alpha";
    }
    else
    {
        Description["type"] = "FullRGBA";
    }
    Description["primary_image"] = std::string(ImageFileName);
    try
    {
        // Non-ASCII names stay UTF-8 as they are (no escapes, no UTF-16).
        return FString(Description.dump(2));
    }
    catch (const nlohmann::json::exception&)
    {
        return std::nullopt;
    }
}

FString FindUniqueStampName(const FString& Folder, const FString& BaseName)
{
    // Any entry counts as taken, a folder or a dangling link too: writing there would fail or
    // replace something that is not ours.
    const auto IsTaken = [](const FString& Path) {
        std::error_code Error;
        return std::filesystem::exists(std::filesystem::symlink_status(Path.c_str(), Error));
    };
    const auto IsFree = [&](const FString& Candidate) {
        return !IsTaken(FPaths::Combine(Folder, Candidate + ".png")) && !IsTaken(FPaths::Combine(Folder, Candidate + ".json"));
    };
    if (IsFree(BaseName))
        return BaseName;
    for (int32 Number = 1; Number <= MaxStampNameCandidates; ++Number)
    {
        const FString Candidate = BaseName + FString(std::to_string(Number));
        if (IsFree(Candidate))
            return Candidate;
    }
    return FString();
}

bool SaveStampImage(const FString& Path, const std::vector<FColor>& Pixels, int32 Width, int32 Height)
{
    if (Width < 1 || Height < 1 || Pixels.size() != size_t(Width) * size_t(Height))
        return false;
    FImage Image(Width, Height, ERawImageFormat::BGRA8, EGammaSpace::sRGB);
    if (Image.RawData.size() != Pixels.size() * sizeof(FColor))
        return false;
    std::memcpy(Image.RawData.data(), Pixels.data(), Image.RawData.size());
    return FImageUtils::SaveImageByExtension(Path.c_str(), Image);
}
} // namespace QK
