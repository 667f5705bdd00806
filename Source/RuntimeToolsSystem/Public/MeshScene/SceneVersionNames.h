#pragma once

// Names of numbered scene versions: "model.qmk", then "model_001.qmk", "model_002.qmk", ... A name is
// a version only when it ends in "_" and the number as "%03d" writes it (three digits, or more
// without a leading zero, from 1 up): every name this code makes reads back as the number it was
// made from, and names that merely end in digits ("scan123", "a_01") are base names.

#include "Containers/String.h"
#include "CoreTypes.h"

namespace ZV::SceneVersions
{
/** The largest version number: nine digits keep the number within 32 bits. */
constexpr int32 MaxVersionNumber = 999999999;

/** The file name without folder, with the part from the last dot removed twice ("a.b.qmk" gives "a"). */
FString GetVersionBase(const FString& Path);
/** True when Base names a version: OutStem is the text before "_", OutNumber the version (>= 1). */
bool ParseVersion(const FString& Base, FString& OutStem, int32& OutNumber);
/** Base of the next version: "<base>_001" for a base name, "<stem>_<n+1>" for version n. False only
    past MaxVersionNumber. */
bool MakeNextVersionName(const FString& Base, FString& OutName);
/** Base of the previous version: the stem for version 1, "<stem>_<n-1>" otherwise. False for a base
    name, which has no previous version. */
bool MakePreviousVersionName(const FString& Base, FString& OutName);
} // namespace ZV::SceneVersions
