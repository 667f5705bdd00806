#pragma once

// Writing stamp pairs: the image "<name>.png" and beside it the description "<name>.json", a JSON
// object with the string members "type", "use_as_alpha_channel" (alpha masks only) and
// "primary_image" (the image's bare file name), in that order. The description is UTF-8 whatever the
// name holds, so the stamp reader and any other JSON reader take it as it is; both files are
// written atomically. Names reach these functions already sanitised (QKStampFileName.h).

#include "StampBrowser/QKStampBrowser.h"

#include <optional>

namespace QK
{
/** Most numbered candidates FindUniqueStampName tries before it gives up. */
constexpr int32 MaxStampNameCandidates = 100000;

/** The description text of a stamp whose image is ImageFileName; nothing when it cannot be
    serialised (text that is not UTF-8). */
std::optional<FString> BuildStampDescription(EQKStampOutputType OutputType, const FString& ImageFileName);
/** BaseName when neither "<BaseName>.png" nor "<BaseName>.json" exists in Folder, else the first of
    BaseName1, BaseName2, ... that is free the same way; empty when none is free. */
FString FindUniqueStampName(const FString& Folder, const FString& BaseName);
/** Saves Width x Height BGRA8 sRGB pixels as a PNG; false when the pixels do not fill the size or
    the file cannot be written. */
bool SaveStampImage(const FString& Path, const std::vector<FColor>& Pixels, int32 Width, int32 Height);
} // namespace QK
