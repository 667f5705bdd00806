#pragma once

// A small writer of stamp file pairs in the stamp browser's format: an 8-bit RGBA PNG named after
// the stamp and beside it a description holding "type" ("AlphaMask" with "use_as_alpha_channel"
// "Alpha", or "FullRGBA") and "primary_image", the PNG's bare file name. Tests write stamps with it
// and read them back through the stamp library.

#include "CoreMinimal.h"
#include "Image/Image.h"
#include "Image/ImageUtils.h"
#include "Misc/FileHelper.h"

#include <nlohmann/json.hpp>

#include <cstring>
#include <string>
#include <vector>

namespace StampFiles
{
inline FImage MakeImage(int32 Width, int32 Height, const std::vector<FColor>& Pixels)
{
    FImage Image(Width, Height, ERawImageFormat::BGRA8, EGammaSpace::sRGB);
    std::memcpy(Image.RawData.data(), Pixels.data(), Pixels.size() * sizeof(FColor));
    return Image;
}

inline bool WriteStamp(const std::string& Folder, const std::string& Name, const FImage& Image, bool bAlphaMask)
{
    if (!FImageUtils::SaveImageByExtension((Folder + "/" + Name + ".png").c_str(), Image))
        return false;
    nlohmann::ordered_json Description;
    Description["type"] = bAlphaMask ? "AlphaMask" : "FullRGBA";
    if (bAlphaMask)
        Description["use_as_alpha_channel"] = "Alpha";
    Description["primary_image"] = Name + ".png";
    return FFileHelper::SaveStringToFile(Description.dump(2), (Folder + "/" + Name + ".json").c_str());
}

inline bool WriteText(const std::string& Path, const std::string& Text) { return FFileHelper::SaveStringToFile(Text, Path.c_str()); }
} // namespace StampFiles
