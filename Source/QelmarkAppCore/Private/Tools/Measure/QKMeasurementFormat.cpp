// Formatting goes through std::to_chars, which always uses '.' and never groups digits.

#include "Tools/Measure/QKMeasurementFormat.h"

#include <algorithm>
#include <charconv>

namespace QK
{
FString FormatMeasurement(const FString& Label, double Value, int32 Decimals, const FString& Units, bool bSquared)
{
    char Number[64];
    const auto Written = std::to_chars(Number, Number + sizeof(Number), Value, std::chars_format::fixed, std::clamp(Decimals, 0, 5));
    const std::string NumberText = Written.ec == std::errc() ? std::string(Number, Written.ptr) : std::string("nan");
    return FString(std::string(Label) + " " + NumberText + " " + std::string(Units) + (bSquared ? "\xC2\xB2" : ""));
}
} // namespace QK
