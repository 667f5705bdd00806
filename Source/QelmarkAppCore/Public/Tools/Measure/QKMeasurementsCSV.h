#pragma once

// The measurement CSV file: a header "Name,Type,Measurement" and one row per saved measurement
// (display name, type name, value in fixed notation with six decimals), CR LF after every line.
// Names are quoted as RFC 4180 asks when they hold a comma, a double quote or a line break, so
// every row reads back as three fields. A file whose text is all 7-bit ASCII is written one byte
// per character; otherwise as UTF-16 little-endian with a byte-order mark.

#include "CoreMinimal.h"

#include <string>
#include <vector>

namespace QK
{
struct FMeasurementCSVRow
{
    /** 0 point to point, 1 thickness, 2 enclosing circle; other types are left out of the file. */
    int32 Type = 0;
    FString DisplayName;
    double Value = 0.0;
};

/** "PointToPoint", "MinThickness", "MinDiameter", or empty for another type. */
const char* MeasurementTypeName(int32 Type);
/** The header followed by one line per row of a known type, in order, without line ends. */
std::vector<std::string> BuildMeasurementCSVLines(const std::vector<FMeasurementCSVRow>& Rows);
/** The bytes of the file holding Lines (see above). */
std::string EncodeMeasurementCSV(const std::vector<std::string>& Lines);
/** Writes Bytes to Path through a temporary file beside it, so a failed write leaves any earlier
    file whole. False when the file could not be written. */
bool WriteMeasurementCSVFile(const FString& Path, const std::string& Bytes);
} // namespace QK
