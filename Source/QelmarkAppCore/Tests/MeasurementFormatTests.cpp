// The measurement label format and the measurement CSV file: decimals clamped, the squared suffix,
// rows parsed back field by field (names with commas and quotes survive as one field), the
// encoding switch to UTF-16 for non-ASCII names, and a failed write leaving the old file whole.

#include "Tools/Measure/QKMeasurementFormat.h"
#include "Tools/Measure/QKMeasurementsCSV.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace
{
/** Splits one CSV record into fields as RFC 4180 reads them. */
std::vector<std::string> ParseRecord(const std::string& Line)
{
    // Starts with one empty field, so a record with two unquoted commas gives three fields and an
    // empty line gives one.
    std::vector<std::string> Fields(1);
    bool bQuoted = false;
    for (size_t Index = 0; Index < Line.size(); ++Index)
    {
        const char Character = Line[Index];
        // The doubled quote has to be tested before the single one, or it would toggle quoting
        // twice and vanish. At the end of \"Say \"\"hi\"\"\" the first two of the three quotes
        // give one character and the third closes the field.
        if (bQuoted && Character == '"' && Index + 1 < Line.size() && Line[Index + 1] == '"')
            Fields.back() += '"', ++Index;
        else if (Character == '"')
            bQuoted = !bQuoted;
        else if (Character == ',' && !bQuoted)
            Fields.emplace_back();
        else
            Fields.back() += Character;
    }
    return Fields;
}

// Only CR LF ends a line. Text after the last one is not returned but makes the check below fail.
std::vector<std::string> SplitLines(const std::string& Text)
{
    std::vector<std::string> Lines;
    size_t Start = 0;
    for (size_t End; (End = Text.find("\r\n", Start)) != std::string::npos; Start = End + 2)
        Lines.push_back(Text.substr(Start, End - Start));
    EXPECT_EQ(Start, Text.size()) << "every line, the last included, ends with CR LF";
    return Lines;
}
} // namespace

TEST(MeasurementFormatTests, DecimalsUnitsAndSuffix)
{
    struct FCase
    {
        const char* Label;
        double Value;
        int32 Decimals;
        bool bSquared;
        const char* Expected;
    };
    // Decimals are clamped to 0 to 5: -3 gives \"3\" and 9 gives \"2.50000\". 7.25 is exact in
    // binary, and the tie goes to the even digit, 7.2. Rounding -0.5 to no decimals keeps the
    // sign, hence \"-0\".
    for (const FCase& Case : {FCase{"Cur: ", 12.345, 2, false, "Cur:  12.35 mm"}, FCase{"Diam:", 3.0, -3, false, "Diam: 3 mm"},
                              FCase{"Area:", 2.5, 9, true, "Area: 2.50000 mm\xC2\xB2"}, FCase{"", 7.25, 1, false, " 7.2 mm"},
                              FCase{"D:", -0.5, 0, false, "D: -0 mm"}})
        EXPECT_EQ(QK::FormatMeasurement(Case.Label, Case.Value, Case.Decimals, "mm", Case.bSquared), Case.Expected) << Case.Label;
}

TEST(MeasurementCSVTests, RowsParseBackWithTheirFields)
{
    // Types 0, 1 and 2 have names in the file, while 7 has none. Its row sits before the last one,
    // to show that a skipped row does not stop those after it: five rows give a header and four
    // lines.
    const std::vector<QK::FMeasurementCSVRow> Rows = {
        {0, "Distance", 12.5}, {1, "Wall, left", 3.25}, {2, "Say \"hi\"", 1e6}, {7, "Unknown", 1.0}, {1, "Thickness_1", -0.125}};
    const std::string Bytes = QK::EncodeMeasurementCSV(QK::BuildMeasurementCSVLines(Rows));
    const std::vector<std::string> Lines = SplitLines(Bytes);
    ASSERT_EQ(Lines.size(), 5u) << "the unknown type adds no row";
    EXPECT_EQ(Lines[0], "Name,Type,Measurement");
    const std::vector<std::vector<std::string>> Expected = {{"Distance", "PointToPoint", "12.500000"},
                                                            {"Wall, left", "MinThickness", "3.250000"},
                                                            {"Say \"hi\"", "MinDiameter", "1000000.000000"},
                                                            {"Thickness_1", "MinThickness", "-0.125000"}};
    for (size_t Row = 0; Row < Expected.size(); ++Row)
        EXPECT_EQ(ParseRecord(Lines[Row + 1]), Expected[Row]) << Lines[Row + 1];
}

TEST(MeasurementCSVTests, NonAsciiNamesSwitchTheFileToUtf16)
{
    // The second character lies above U+FFFF, so it needs two UTF-16 units, D83D and DCCF, and
    // tests more than plain widening would.
    const std::string Bytes = QK::EncodeMeasurementCSV(QK::BuildMeasurementCSVLines({{0, "Ø\xF0\x9F\x93\x8F", 1.0}}));
    ASSERT_GE(Bytes.size(), 2u);
    EXPECT_EQ(Bytes.substr(0, 2), "\xFF\xFE");
    std::u16string Text;
    // Starts behind the two-byte order mark and joins units with the low byte first: D8 00 becomes
    // 0x00D8. The casts to unsigned keep bytes from 0x80 up from being sign-extended.
    for (size_t Index = 2; Index + 1 < Bytes.size(); Index += 2)
        Text += char16_t(static_cast<unsigned char>(Bytes[Index]) | static_cast<unsigned char>(Bytes[Index + 1]) << 8);
    EXPECT_EQ(Text, u"Name,Type,Measurement\r\n\u00D8\U0001F4CF,PointToPoint,1.000000\r\n");
    EXPECT_EQ(QK::EncodeMeasurementCSV({"A,B"}), "A,B\r\n") << "ASCII stays one byte per character";
}

TEST(MeasurementCSVTests, FailedWriteKeepsTheEarlierFile)
{
    // The process id keeps test runs at the same time out of each other's folder.
    const std::filesystem::path Folder = std::filesystem::temp_directory_path() / ("qk_csv_" + std::to_string(::getpid()));
    std::filesystem::create_directories(Folder);
    const std::filesystem::path File = Folder / "m.csv";
    ASSERT_TRUE(QK::WriteMeasurementCSVFile(File.string(), "first\r\n"));
    // A missing parent folder is not created; the write just reports failure.
    EXPECT_FALSE(QK::WriteMeasurementCSVFile((Folder / "missing" / "m.csv").string(), "x"));
    // Without write permission on the folder no file can be created or renamed in it, though m.csv
    // itself could still be overwritten in place. The expected failure therefore requires a writer
    // that needs the folder.
    std::filesystem::permissions(Folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    const bool bWritten = QK::WriteMeasurementCSVFile(File.string(), "second\r\n");
    // Restored before the checks, since the folder could not be emptied at the end otherwise.
    std::filesystem::permissions(Folder, std::filesystem::perms::owner_all);
    std::ifstream Stream(File, std::ios::binary);
    const std::string Content((std::istreambuf_iterator<char>(Stream)), std::istreambuf_iterator<char>());
    if (::geteuid() != 0) // root writes into read-only folders
    {
        EXPECT_FALSE(bWritten);
        EXPECT_EQ(Content, "first\r\n");
    }
    std::filesystem::remove_all(Folder);
}
