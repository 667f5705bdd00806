// The application's small files from outside, as hostile bytes. The first byte picks the reader:
// the hosted services' keys file, read from disk and parsed, whose keys must survive being written
// and read again; or a stamp description, decoded and parsed as the stamp library does, whose
// image, when it resolves at all, must lie inside the description's own folder.
#include "Dialogs/QKAPIKeysFile.h"
#include "QKStampText.h"
#include "Tools/Stamps/QKStamp.h"

#include "FuzzScratch.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>

namespace
{
void ReadKeysFile(const uint8* Data, size_t Size)
{
    static const std::string Path = QelmarkFuzzing::ScratchFile("apikeys.ini");
    if (!QelmarkFuzzing::WriteFile(Path, Data, Size))
        std::abort();
    const std::optional<FString> Text = QK::ReadSmallTextFile(Path, QK::MaxAPIKeysFileBytes);
    if (!Text)
        return;
    const QK::FAPIKeyMap Keys = QK::ParseAPIKeysText(*Text);
    const QK::FAPIKeyMap Again = QK::ParseAPIKeysText(QK::BuildAPIKeysText({Keys.begin(), Keys.end()}));
    if (Again != Keys)
        std::abort();
}

/** A stamp folder holding one image, beside a file the description must never reach. */
const std::string& StampFolder()
{
    static const std::string Folder = [] {
        const std::string Made = QelmarkFuzzing::ScratchFile("stamps");
        std::filesystem::create_directories(Made + "/images");
        const uint8 Byte = 0;
        if (!QelmarkFuzzing::WriteFile(Made + "/images/stamp.png", &Byte, 1) ||
            !QelmarkFuzzing::WriteFile(QelmarkFuzzing::ScratchFile("outside.png"), &Byte, 1))
            std::abort();
        return Made;
    }();
    return Folder;
}

void ReadStampDescription(const uint8* Data, size_t Size)
{
    const std::string JsonPath = StampFolder() + "/stamp.json";
    const std::optional<FString> Text = QK::StampText::DecodeDescription(std::vector<uint8>(Data, Data + Size));
    if (!Text)
        return;
    const nlohmann::json Description = nlohmann::json::parse(*Text, nullptr, false);
    if (Description.is_discarded() || !Description.is_object())
        return;
    const auto Image = Description.find("primary_image");
    if (Image == Description.end() || !Image->is_string())
        return;
    const FString Resolved = QK::ResolveStampImagePath(JsonPath, Image->get<std::string>());
    const std::string Inside = std::filesystem::canonical(StampFolder()).generic_string() + "/";
    if (!Resolved.empty() && Resolved.compare(0, Inside.size(), Inside) != 0)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size == 0)
        return 0;
    if (Data[0] & 1)
        ReadStampDescription(Data + 1, Size - 1);
    else
        ReadKeysFile(Data + 1, Size - 1);
    return 0;
}
