#pragma once

// The per-user keys file of the hosted services ("apikeys.ini"): flat KEY=VALUE lines read leniently,
// written whole, and kept private. The file holds secrets, so it is written atomically (a temporary
// file in the same folder, then a rename) with mode 0600 inside a folder of mode 0700, and no
// function here logs a key's value.

#include "CoreMinimal.h"

#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace QK
{
/** Orders key names without regard to ASCII case. */
struct FCaseInsensitiveLess
{
    bool operator()(const FString& A, const FString& B) const;
};

using FAPIKeyMap = std::map<FString, FString, FCaseInsensitiveLess>;

/** The largest keys file read; a larger one is refused whole. */
inline constexpr int64 MaxAPIKeysFileBytes = 64 * 1024;
/** A key's largest length in bytes; longer keys are cut on a UTF-8 character boundary. */
inline constexpr size_t MaxAPIKeyBytes = 255;

/** Key names to values: blank lines, lines starting with "#" (after trimming), lines without "="
    and lines with an empty name are skipped; names and values are trimmed; a later line wins. */
FAPIKeyMap ParseAPIKeysText(const FString& Text);

/** The whole file: the comment header and one "NAME=VALUE" line per pair, in order. */
FString BuildAPIKeysText(const std::vector<std::pair<FString, FString>>& Keys);

/** The longest prefix of Text of at most MaxBytes bytes that ends on a UTF-8 character boundary. */
FString TruncateUtf8(const FString& Text, size_t MaxBytes);

/** The file's text; nothing when it is missing, unreadable or larger than MaxBytes. */
std::optional<FString> ReadSmallTextFile(const FString& Path, int64 MaxBytes);

/** Writes Text to Path through a temporary file and a rename, so a reader sees the old or the new
    file whole. The folder is created (with parents) and set to mode 0700, the file to 0600. False
    when any step fails; the old file is then untouched. */
bool WritePrivateFileAtomically(const FString& Path, const FString& Text);
} // namespace QK
