#pragma once

// The one way a stamp name becomes a file name: whatever text a user types or a text generator
// answers, the result holds only letters and digits, so it has no separators, no "..", no leading
// dot and never names a reserved device; it may be empty, and callers then pick a fallback.

#include "CoreMinimal.h"

namespace QK
{
/** Trims blanks and matching outer quotes (", ', `), keeps what follows the last ':', keeps only
    letters and digits (of any script, whatever the process locale), cuts to 64 characters; a
    reserved device name (CON, PRN, AUX, NUL, COM1-9, LPT1-9, any case) gives the empty text. */
FString SanitizeStampFileName(const FString& Text);
} // namespace QK
