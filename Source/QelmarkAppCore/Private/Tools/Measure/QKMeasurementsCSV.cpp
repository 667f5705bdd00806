// Lines are kept as UTF-8 until encoding; the UTF-16 form decodes them code point by code point
// (a malformed byte becomes U+FFFD, so a broken name cannot make the file unreadable).

#include "Tools/Measure/QKMeasurementsCSV.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <unistd.h>

namespace QK
{
namespace
{
// Turns saved measurements into a CSV file in three separate steps: BuildMeasurementCSVLines makes
// the text lines, EncodeMeasurementCSV joins them into bytes, and WriteMeasurementCSVFile puts the
// bytes on disk. Plain ASCII text is written as it is, while a single other character switches the
// whole file to UTF-16LE with a byte order mark. The steps share no state, and the write reports
// failure through its return value.
std::string QuoteField(const std::string& Field)
{
    if (Field.find_first_of(",\"\r\n") == std::string::npos)
        return Field;
    std::string Quoted = "\"";
    for (const char Character : Field)
    {
        // A quote inside a quoted field is doubled, so the name 5" pipe is written as "5"" pipe".
        if (Character == '"')
            Quoted += '"';
        Quoted += Character;
    }
    return Quoted + "\"";
}

std::string FixedSixDecimals(double Value)
{
    // The largest double has 309 digits before the point; with a sign, the point and six decimals
    // that makes 317 characters, so the buffer holds any finite value.
    char Text[400];
    const auto Written = std::to_chars(Text, Text + sizeof(Text), Value, std::chars_format::fixed, 6);
    return Written.ec == std::errc() ? std::string(Text, Written.ptr) : std::string("nan");
}

bool IsAscii(const std::string& Text)
{
    for (const char Character : Text)
        if (static_cast<unsigned char>(Character) >= 0x80)
            return false;
    return true;
}

/** The next code point of Text from Index on (advancing Index); U+FFFD for a malformed sequence. */
char32_t DecodeUtf8(const std::string& Text, size_t& Index)
{
    const auto Byte = [&](size_t At) { return static_cast<unsigned char>(Text[At]); };
    const unsigned char Lead = Byte(Index);
    const int32 Length = Lead < 0x80 ? 1 : (Lead >> 5) == 0x6 ? 2 : (Lead >> 4) == 0xE ? 3 : (Lead >> 3) == 0x1E ? 4 : 0;
    if (Length == 0 || Index + Length > Text.size())
    {
        ++Index;
        return 0xFFFD;
    }
    // The mask strips the length bits from the lead byte: for the bytes C3 A9 the length is 2, the
    // mask 0x1F leaves 3, and 3 * 64 + 0x29 gives U+00E9.
    char32_t CodePoint = Length == 1 ? Lead : Lead & (0xFF >> (Length + 1));
    for (int32 Offset = 1; Offset < Length; ++Offset)
    {
        if ((Byte(Index + Offset) & 0xC0) != 0x80)
        {
            // Only the lead byte is consumed, so the byte that broke the sequence is read again on
            // its own: C3 41 gives U+FFFD and then "A".
            ++Index;
            return 0xFFFD;
        }
        CodePoint = (CodePoint << 6) | (Byte(Index + Offset) & 0x3F);
    }
    Index += Length;
    return CodePoint > 0x10FFFF || (CodePoint >= 0xD800 && CodePoint <= 0xDFFF) ? 0xFFFD : CodePoint;
}

void AppendUtf16LE(std::string& Out, char16_t Unit)
{
    Out += static_cast<char>(Unit & 0xFF);
    Out += static_cast<char>(Unit >> 8);
}
} // namespace

const char* MeasurementTypeName(int32 Type)
{
    switch (Type)
    {
    case 0: return "PointToPoint";
    case 1: return "MinThickness";
    case 2: return "MinDiameter";
    default: return "";
    }
}

std::vector<std::string> BuildMeasurementCSVLines(const std::vector<FMeasurementCSVRow>& Rows)
{
    std::vector<std::string> Lines{"Name,Type,Measurement"};
    for (const FMeasurementCSVRow& Row : Rows)
    {
        const std::string TypeName = MeasurementTypeName(Row.Type);
        // A type without a name yields no line, so the row is left out instead of being written
        // with an empty column.
        if (!TypeName.empty())
            Lines.push_back(QuoteField(Row.DisplayName) + "," + TypeName + "," + FixedSixDecimals(Row.Value));
    }
    return Lines;
}

std::string EncodeMeasurementCSV(const std::vector<std::string>& Lines)
{
    std::string Text;
    for (const std::string& Line : Lines)
        Text += Line + "\r\n";
    if (IsAscii(Text))
        return Text;
    std::string Bytes = "\xFF\xFE";
    for (size_t Index = 0; Index < Text.size();)
    {
        const char32_t CodePoint = DecodeUtf8(Text, Index);
        if (CodePoint >= 0x10000)
        {
            // Code points above U+FFFF need two units: U+1F600 leaves 0xF600 after the
            // subtraction, which splits into D83D and DE00.
            AppendUtf16LE(Bytes, char16_t(0xD800 + ((CodePoint - 0x10000) >> 10)));
            AppendUtf16LE(Bytes, char16_t(0xDC00 + ((CodePoint - 0x10000) & 0x3FF)));
        }
        else
        {
            AppendUtf16LE(Bytes, char16_t(CodePoint));
        }
    }
    return Bytes;
}

bool WriteMeasurementCSVFile(const FString& Path, const std::string& Bytes)
{
    const std::filesystem::path Target{std::string(Path)};
    // The bytes go to a temporary file beside the target, which is renamed only after a complete
    // write, so a failed write leaves an existing file untouched. The inner block closes the
    // stream before the rename.
    const std::filesystem::path Temporary = Target.string() + ".tmp" + std::to_string(::getpid());
    {
        std::ofstream Stream(Temporary, std::ios::binary | std::ios::trunc);
        if (!Stream)
            return false;
        Stream.write(Bytes.data(), std::streamsize(Bytes.size()));
        Stream.flush();
        if (!Stream)
        {
            Stream.close();
            std::error_code Ignored;
            std::filesystem::remove(Temporary, Ignored);
            return false;
        }
    }
    std::error_code Error;
    std::filesystem::rename(Temporary, Target, Error);
    if (Error)
    {
        std::error_code Ignored;
        std::filesystem::remove(Temporary, Ignored);
        return false;
    }
    return true;
}
} // namespace QK
