#pragma once

// Text helpers of the stamp files: ASCII case folding and the decoding of a description file's
// bytes (UTF-8 with or without a byte-order mark, UTF-16 of either byte order with one).

#include "CoreMinimal.h"

#include <optional>
#include <string_view>
#include <vector>

namespace QK::StampText
{
char FoldAscii(char C);
bool EqualsIgnoringAsciiCase(std::string_view A, std::string_view B);
/** A < B with ASCII capitals folded to lower case; other bytes compare as they are. */
bool LessIgnoringAsciiCase(std::string_view A, std::string_view B);
std::string_view TrimBlanks(std::string_view Text);
/** The bytes as UTF-8 text; nothing for malformed UTF-16. */
std::optional<FString> DecodeDescription(const std::vector<uint8>& Bytes);
} // namespace QK::StampText
