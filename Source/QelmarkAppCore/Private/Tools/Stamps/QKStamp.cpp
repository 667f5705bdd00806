// Loading one stamp: its description, its image and its display texture.

#include "Tools/Stamps/QKStamp.h"

#include "QKStampText.h"

#include "Engine/Texture2D.h"
#include "ImageWrapper/IImageWrapperModule.h"
#include "Misc/FileHelper.h"
#include "Modules/ModuleManager.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>

namespace fs = std::filesystem;
using namespace QK::StampText;

namespace
{
/** A member's text; nothing when absent or not a string (the writer only writes strings). */
std::optional<FString> StringMember(const nlohmann::json& Object, const char* Key)
{
    const auto Found = Object.find(Key);
    if (Found == Object.end() || !Found->is_string())
        return std::nullopt;
    return Found->get<FString>();
}

// Judges the text alone, so drive letters and backslash roots are refused on every platform.
// "C:leaf.png" counts as absolute even without a slash after the colon.
bool IsAbsoluteOrNetworkPath(const FString& Path)
{
    if (Path.empty())
        return false;
    if (Path[0] == '/' || Path[0] == '\\')
        return true;
    const bool bDriveLetter = Path.size() >= 2 && Path[1] == ':' &&
                              ((Path[0] >= 'A' && Path[0] <= 'Z') || (Path[0] >= 'a' && Path[0] <= 'z'));
    return bDriveLetter || Path.find("://") != FString::npos;
}

FString DirectoryOf(const FString& Path)
{
    const size_t Slash = Path.find_last_of("/\\");
    return Slash == FString::npos ? FString(".") : FString(Path.substr(0, Slash));
}

// Only the last extension goes, and the folder is cut first so that a dot in a folder name doesn't
// count: "a.b/leaf.v2.json" gives "leaf.v2".
FString BaseNameOf(const FString& Path)
{
    const size_t Slash = Path.find_last_of("/\\");
    FString Name = Slash == FString::npos ? Path : FString(Path.substr(Slash + 1));
    const size_t Dot = Name.find_last_of('.');
    return Dot == FString::npos ? Name : FString(Name.substr(0, Dot));
}

/** Whether Inner lies strictly inside Outer (both canonical). */
bool IsInside(const fs::path& Inner, const fs::path& Outer)
{
    // Compares whole path components, because a text prefix would accept "/a/bc" as lying inside
    // "/a/b". The last check refuses Outer itself.
    auto InnerPart = Inner.begin();
    for (auto OuterPart = Outer.begin(); OuterPart != Outer.end(); ++OuterPart, ++InnerPart)
        if (InnerPart == Inner.end() || *InnerPart != *OuterPart)
            return false;
    return InnerPart != Inner.end();
}

// The final return serves only a value outside the enumerators. For MaxRGB, a pixel with R 10, G
// 200, B 30 gives 200.
uint8 MaskAlpha(const FColor& Pixel, EQKStampAlphaChannel Channel)
{
    switch (Channel)
    {
    case EQKStampAlphaChannel::R: return Pixel.R;
    case EQKStampAlphaChannel::G: return Pixel.G;
    case EQKStampAlphaChannel::B: return Pixel.B;
    case EQKStampAlphaChannel::A: return Pixel.A;
    case EQKStampAlphaChannel::MaxRGB: return std::max({Pixel.R, Pixel.G, Pixel.B});
    }
    return Pixel.A;
}
} // namespace

namespace QK
{
std::shared_ptr<FQKStamp> MakeSharedStamp() { return std::make_shared<FQKStamp>(); }

// OutType is written only on a match, so LoadFromJSON keeps the stamp's current type when the text
// is unknown.
bool ParseStampType(const FString& Text, EQKStampType& OutType)
{
    if (EqualsIgnoringAsciiCase(Text, "AlphaMask"))
        OutType = EQKStampType::AlphaMask;
    else if (EqualsIgnoringAsciiCase(Text, "FullRGBA") || EqualsIgnoringAsciiCase(Text, "FullColor") ||
             EqualsIgnoringAsciiCase(Text, "RGBA"))
        OutType = EQKStampType::FullRGBA;
    else
        return false;
    return true;
}

// Takes the short or the long name in either case, with blanks around it ignored. OutChannel stays
// untouched when nothing matches, which lets LoadFromJSON set its default beforehand.
bool ParseStampAlphaChannel(const FString& Text, EQKStampAlphaChannel& OutChannel)
{
    struct FName2
    {
        const char* Short;
        const char* Long;
        EQKStampAlphaChannel Channel;
    };
    static const FName2 Names[] = {{"R", "Red", EQKStampAlphaChannel::R},   {"G", "Green", EQKStampAlphaChannel::G},
                                   {"B", "Blue", EQKStampAlphaChannel::B},  {"A", "Alpha", EQKStampAlphaChannel::A},
                                   {"MaxRGB", "Max", EQKStampAlphaChannel::MaxRGB}};
    const std::string_view Trimmed = TrimBlanks(Text);
    for (const FName2& Name : Names)
        if (EqualsIgnoringAsciiCase(Trimmed, Name.Short) || EqualsIgnoringAsciiCase(Trimmed, Name.Long))
        {
            OutChannel = Name.Channel;
            return true;
        }
    return false;
}

FString ResolveStampImagePath(const FString& JsonPath, const FString& PrimaryImage)
{
    // Descriptions come from anywhere (downloads, shared folders): an image outside the stamp's own
    // folder would let a description read any file of the user, so only the folder is searched.
    if (PrimaryImage.empty() || IsAbsoluteOrNetworkPath(PrimaryImage) || PrimaryImage.find('\0') != FString::npos)
        return FString();
    // Descriptions may use either separator: "img\leaf.png" is looked up as "img/leaf.png".
    FString Relative = PrimaryImage;
    std::replace(Relative.begin(), Relative.end(), '\\', '/');
    std::error_code Error;
    // canonical() resolves links and ".." and fails when the path doesn't exist. Both sides must
    // go through it, or IsInside would compare spellings instead of real locations.
    const fs::path Folder = fs::canonical(fs::path(DirectoryOf(JsonPath).c_str()), Error);
    if (Error)
        return FString();
    // "../other/leaf.png", or a link that leads out of the folder, resolves to its real place here
    // and then fails the IsInside test.
    const fs::path Image = fs::canonical(Folder / fs::path(Relative.c_str()), Error);
    if (Error || !IsInside(Image, Folder) || !fs::is_regular_file(Image, Error))
        return FString();
    return Image.generic_string();
}
} // namespace QK

// The steps depend on each other: type and channel must be known before PrepareTexture turns the
// loaded pixels into texels. The type and channel may already have changed when a later step
// returns false.
bool FQKStamp::LoadFromJSON(const FString& InJsonPath)
{
    std::vector<uint8> Bytes;
    if (!FFileHelper::LoadFileToArray(Bytes, InJsonPath.c_str(), MaxJsonBytes))
        return false;
    const std::optional<FString> Text = DecodeDescription(Bytes);
    if (!Text)
        return false;
    // The last argument turns exceptions off, so malformed text comes back as a discarded value.
    // An array or a bare number parses well but has no members to look up, hence the object test.
    const nlohmann::json Description = nlohmann::json::parse(*Text, nullptr, false);
    if (Description.is_discarded() || !Description.is_object())
        return false;

    if (const std::optional<FString> TypeText = StringMember(Description, "type"); TypeText && !TypeText->empty())
        QK::ParseStampType(*TypeText, Type);
    // Reset first, so that a missing or unknown channel name means alpha and not the channel of an
    // earlier load.
    AlphaChannel = EQKStampAlphaChannel::A;
    if (const std::optional<FString> ChannelText = StringMember(Description, "use_as_alpha_channel"))
        QK::ParseStampAlphaChannel(*ChannelText, AlphaChannel);

    const std::optional<FString> PrimaryImage = StringMember(Description, "primary_image");
    if (!PrimaryImage || PrimaryImage->empty())
        return false;
    const FString Resolved = QK::ResolveStampImagePath(InJsonPath, *PrimaryImage);
    if (Resolved.empty() || !LoadImage(Resolved))
        return false;
    // Set only once the image has loaded, so a failed image load leaves the previous path and name
    // in place.
    JsonPath = InJsonPath;
    Name = BaseNameOf(InJsonPath);
    return PrepareTexture();
}

// Members are written only after every check has passed, so a failed decode keeps the pixels and
// size of the previous image.
bool FQKStamp::LoadImage(const FString& Path)
{
    std::vector<uint8> Bytes;
    if (!FFileHelper::LoadFileToArray(Bytes, Path.c_str(), MaxImageBytes) || Bytes.empty())
        return false;
    auto& Module = FModuleManager::Get().LoadModuleChecked<IImageWrapperModule>(FName("ImageWrapper"));
    // The format is detected from the bytes, so a wrong file extension does no harm.
    const std::shared_ptr<IImageWrapper> Wrapper =
        Module.CreateImageWrapper(Module.DetectImageFormat(Bytes.data(), int64(Bytes.size())));
    if (!Wrapper || !Wrapper->SetCompressed(Bytes.data(), int64(Bytes.size())))
        return false;
    // The size is known from the header: refuse a huge claim before any pixel is decoded.
    const int32 DecodedWidth = Wrapper->GetWidth();
    const int32 DecodedHeight = Wrapper->GetHeight();
    if (DecodedWidth < 1 || DecodedHeight < 1 || DecodedWidth > MaxImageSide || DecodedHeight > MaxImageSide)
        return false;
    std::vector<uint8> Raw;
    // Widened before multiplying, so the product isn't computed in int32.
    const size_t PixelCount = size_t(DecodedWidth) * size_t(DecodedHeight);
    if (!Wrapper->GetRaw(ERGBFormat::BGRA, 8, Raw) || Raw.size() != PixelCount * 4)
        return false;
    Pixels.resize(PixelCount);
    // The exact size test above keeps this copy within Pixels. It relies on FColor being four
    // bytes in B, G, R, A order, the layout requested from GetRaw.
    std::memcpy(Pixels.data(), Raw.data(), Raw.size());
    Width = DecodedWidth;
    Height = DecodedHeight;
    ImagePath = Path;
    bSRGB = true;
    return true;
}

bool FQKStamp::PrepareTexture()
{
    // Pixels must match the size the texture is created with, since the copy below writes one
    // texel per pixel.
    if (Width < 1 || Height < 1 || Pixels.size() != size_t(Width) * size_t(Height))
        return false;
    UTexture2D* NewTexture = UTexture2D::CreateTransient(Width, Height);
    if (!NewTexture)
        return false;
    std::vector<FColor>& Texels = NewTexture->GetPixels();
    // A full-colour stamp is copied as it is. A mask becomes white with the chosen channel as its
    // alpha, so the image's own colours don't reach the texture.
    if (Type == EQKStampType::FullRGBA)
        std::copy(Pixels.begin(), Pixels.end(), Texels.begin());
    else
        std::transform(Pixels.begin(), Pixels.end(), Texels.begin(),
                       [this](const FColor& Pixel) { return FColor(255, 255, 255, MaskAlpha(Pixel, AlphaChannel)); });
    // Call this after the texels are filled: it builds the render resource from them.
    NewTexture->UpdateResource();
    Texture = NewTexture;
    return true;
}
