#pragma once

// FQKStamp: one stamp of a stamp folder, an image that the texture tools press onto a mesh, either
// in full colour or as an alpha mask that modulates a paint colour. A stamp is a pair of files: a
// description "<name>.json" (a JSON object whose string members "type", "use_as_alpha_channel" and
// "primary_image" are read, every other member ignored) and the image it names. The description is
// outside data: it is read with bounded sizes, its image must be a regular file inside the
// description's own folder (links resolved), and any fault leaves the stamp unloaded.

#include "CoreMinimal.h"
#include "UObject/ObjectPtr.h"

#include <memory>
#include <vector>

class UTexture2D;

enum class EQKStampType : uint8
{
    AlphaMask = 0,
    FullRGBA = 1,
};

enum class EQKStampAlphaChannel : uint8
{
    R = 0,
    G = 1,
    B = 2,
    A = 3,
    MaxRGB = 4,
};

class FQKStamp
{
public:
    /** Largest description file read, in bytes. */
    static constexpr int64 MaxJsonBytes = 64 * 1024;
    /** Largest image file read, in bytes. */
    static constexpr int64 MaxImageBytes = 64 * 1024 * 1024;
    /** Largest image side accepted, in pixels (checked before the pixels are decoded). */
    static constexpr int32 MaxImageSide = 8192;

    /** Reads the description at JsonPath and everything it names; true when the stamp is complete
        and usable (image decoded, texture made). On false the stamp must not be used. */
    bool LoadFromJSON(const FString& JsonPath);
    /** Decodes the image at Path (format by content) into Pixels (BGRA8, sRGB), Width, Height and
        ImagePath; false for an unreadable, oversized or undecodable file. */
    bool LoadImage(const FString& Path);
    /** (Re)creates Texture from Pixels: the pixels as they are for a full-colour stamp, white with
        the chosen channel as alpha for an alpha mask. False (old texture kept) when none was made. */
    bool PrepareTexture();

    FString Name;
    FString JsonPath;
    FString ImagePath;
    std::vector<FColor> Pixels;
    int32 Width = 0;
    int32 Height = 0;
    bool bSRGB = true;
    EQKStampType Type = EQKStampType::FullRGBA;
    EQKStampAlphaChannel AlphaChannel = EQKStampAlphaChannel::A;
    TObjectPtr<UTexture2D> Texture;
};

namespace QK
{
std::shared_ptr<FQKStamp> MakeSharedStamp();
/** "AlphaMask"; "FullRGBA", "FullColor", "RGBA" (ASCII case ignored, blanks not trimmed). */
bool ParseStampType(const FString& Text, EQKStampType& OutType);
/** "R"/"Red", "G"/"Green", "B"/"Blue", "A"/"Alpha", "MaxRGB"/"Max" (trimmed, case ignored). */
bool ParseStampAlphaChannel(const FString& Text, EQKStampAlphaChannel& OutChannel);
/** Where "primary_image" of the description at JsonPath points, when it names a regular file
    inside the description's folder (relative, backslashes taken as separators, links resolved);
    empty for an absolute, network, escaping or missing path. */
FString ResolveStampImagePath(const FString& JsonPath, const FString& PrimaryImage);
} // namespace QK
