#pragma once

// The text of every measurement label of the application (the measure tool's labels and panel
// texts, the section tool's labels): "<label> <value> <units><²>", with a fixed number of decimals
// and independent of the user's locale.

#include "CoreMinimal.h"

namespace QK
{
/** Label, a space, Value with Decimals (clamped to 0..5) decimals, a space, Units and, when
    bSquared, the superscript two (U+00B2) right after the units. */
FString FormatMeasurement(const FString& Label, double Value, int32 Decimals, const FString& Units, bool bSquared);
} // namespace QK
