// The number and face-corner readers behind the text formats, checked against the C library and the
// general face reading on many generated texts: the quick paths must give bit for bit the same
// values and stop at the same character, whatever the text holds.
#include "OBJFaceTokens.h"
#include "TextNumbers.h"
#include "ZorvaneIO/OBJReader.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

namespace ZV
{
namespace
{
locale_t CLocale()
{
    static const locale_t locale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// Decimal-looking text from a grammar that reaches every branch of the readers: signs, runs of
// digits around the limits of the exact range, fractions, exponents of every length, and stray
// characters after them.
std::string RandomNumberText(std::mt19937& random)
{
    auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    auto digits = [&](int count) {
        std::string run;
        for (int i = 0; i < count; ++i)
            run += static_cast<char>('0' + (pick(4) == 0 ? 0 : pick(10)));
        return run;
    };
    static const char* const kLeads[] = {"", "", "", "-", "+", " ", "\t", ".", "-."};
    static const char* const kTails[] = {"", " ", "\n", "x", "e", "E+", ".", "/", "1", ",5", "e-", "f"};
    std::string text = kLeads[pick(9)];
    text += digits(pick(4) == 0 ? pick(24) : pick(6));
    if (pick(3) != 0)
        text += "." + digits(pick(4) == 0 ? pick(26) : pick(10));
    if (pick(3) == 0)
    {
        text += pick(2) ? "e" : "E";
        text += pick(3) == 0 ? "-" : (pick(4) == 0 ? "+" : "");
        text += digits(pick(6));
    }
    text += kTails[pick(12)];
    return text;
}

template <typename Real>
using BitsOf = std::conditional_t<sizeof(Real) == 8, std::uint64_t, std::uint32_t>;

template <typename Real>
void ExpectSameReading(const std::string& text, Real ours, const char* ourEnd, Real theirs, const char* theirEnd,
                       const char* what)
{
    if (std::isnan(theirs))
        EXPECT_TRUE(std::isnan(ours)) << what << " \"" << text << "\"";
    else
        EXPECT_EQ(std::bit_cast<BitsOf<Real>>(ours), std::bit_cast<BitsOf<Real>>(theirs))
            << what << " \"" << text << "\": " << ours << " against " << theirs;
    EXPECT_EQ(ourEnd, theirEnd) << what << " \"" << text << "\"";
}

// Every reading (with and without a read limit, and the inline forms the OBJ lines use) against
// strtod and strtof in the "C" locale.
void ExpectReadsAsTheCLibrary(const std::string& text)
{
    // Padding after the NUL lets the word loads run up to the limit, as they do in a file's buffer.
    std::string buffer = text;
    buffer.push_back('\0');
    buffer.append("12345678");
    const char* begin = buffer.c_str();
    const char* limit = begin + buffer.size();

    char* cEnd = nullptr;
    const double cDouble = strtod_l(begin, &cEnd, CLocale());
    const char* ends[3] = {};
    const double doubles[3] = {TextNumbers::ToDouble(begin, &ends[0]), TextNumbers::ToDouble(begin, &ends[1], limit),
                               TextNumbers::ToDoubleInline(begin, &ends[2], limit)};
    const char* const doubleForms[3] = {"ToDouble", "ToDouble with limit", "ToDoubleInline"};
    for (int i = 0; i < 3; ++i)
        ExpectSameReading(text, doubles[i], ends[i], cDouble, cEnd, doubleForms[i]);

    const float cFloat = strtof_l(begin, &cEnd, CLocale());
    const float floats[3] = {TextNumbers::ToFloat(begin, &ends[0]), TextNumbers::ToFloat(begin, &ends[1], limit),
                             TextNumbers::ToFloatInline(begin, &ends[2], limit)};
    const char* const floatForms[3] = {"ToFloat", "ToFloat with limit", "ToFloatInline"};
    for (int i = 0; i < 3; ++i)
        ExpectSameReading(text, floats[i], ends[i], cFloat, cEnd, floatForms[i]);
}

TEST(TextNumbers, EdgeCasesReadAsTheCLibraryReadsThem)
{
    const char* const cases[] = {
        "0.000000", "-0.000000", "-0", "0", "5.", ".5", "-.5", ".", "-", "+1.5", " 1.5", "\v2", "1e", "1e+", "1e-",
        "1e5", "1E-5", "1.5e-3x", "5.e3", "0e999", "0e99999", "1e22", "1e23", "1e-22", "1e-23", "9e15", "1e0000",
        "9007199254740992", "9007199254740993", "9007199254740993e-3", "16777216.5", "16777217", "1234567890.123456789",
        "12345678901234567890", "0.30000000000000004", "4.9e-324", "2.5e-324", "1e-400", "1.7976931348623157e308",
        "1e309", "3.4028235e38", "3.5e38", "1e-46", "0x1p3", "-0x10", "0X1", "inf", "-Infinity", "nan", "nan(123)",
        "1,5", "1.5.5", "00000000000000000000001.5", "0.0000000000000000000001", "1e0010", "7.0e-10", "123456.7890e+2",
    };
    for (const char* text : cases)
        ExpectReadsAsTheCLibrary(text);
}

TEST(TextNumbers, GeneratedDecimalsReadAsTheCLibraryReadsThem)
{
    std::mt19937 random(20260612u);
    for (int i = 0; i < 200000; ++i)
    {
        const std::string text = RandomNumberText(random);
        ExpectReadsAsTheCLibrary(text);
        if (::testing::Test::HasFailure())
            break; // one reported text says enough
    }
}

// Face lines built from the pieces that steer the corner reading: indices with and without signs,
// slashes in every arrangement, every blank, over-long digit runs and stray characters.
std::string RandomFaceLine(std::mt19937& random)
{
    auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    auto index = [&]() {
        std::string text = pick(6) == 0 ? "-" : (pick(30) == 0 ? "+" : "");
        const int length = pick(12) == 0 ? 17 + pick(4) : 1 + pick(7);
        for (int i = 0; i < length; ++i)
            text += static_cast<char>('0' + pick(10));
        return pick(40) == 0 ? std::string() : text;
    };
    static const char* const kBlanks[] = {" ", " ", " ", "\t", "  ", " \t "};
    static const char* const kStrays[] = {"\v", "\r", "x", "/", "-", "\f"};
    std::string line = pick(10) == 0 ? "fo" : "f";
    const int corners = pick(7);
    for (int c = 0; c < corners; ++c)
    {
        line += kBlanks[pick(6)];
        const int form = pick(5);
        line += index();
        if (form == 1)
            line += "/" + index();
        else if (form == 2)
            line += "//" + index();
        else if (form == 3)
            line += "/" + index() + "/" + index();
        if (pick(25) == 0)
            line += kStrays[pick(6)] + (pick(2) ? index() : std::string());
    }
    if (pick(4) == 0)
        line += kBlanks[pick(6)];
    return line;
}

TEST(OBJFaceTokens, PlainFacesReadAsTheGeneralReadingDoes)
{
    std::mt19937 random(77u);
    int plainLines = 0;
    for (int i = 0; i < 100000; ++i)
    {
        const std::string line = RandomFaceLine(random);
        std::string buffer = line;
        buffer.push_back('\0');
        buffer.append("99999999");
        OBJPlainFace plain;
        const int corners = ParsePlainOBJFace(buffer.data(), buffer.data() + buffer.size(), plain);
        std::vector<int> positions, normals, uvs;
        std::string writable = line;
        ParseOBJFaceIndices(writable.data(), positions, normals, uvs);
        if (corners < 0)
        {
            continue; // left to the general reading, which is what the line parser then uses
        }
        ++plainLines;
        ASSERT_EQ(static_cast<std::size_t>(corners), positions.size()) << '"' << line << '"';
        EXPECT_EQ(std::vector<int>(plain.positions, plain.positions + corners), positions) << '"' << line << '"';
        EXPECT_EQ(plain.numUVs == corners ? std::vector<int>(plain.uvs, plain.uvs + corners) : std::vector<int>(), uvs)
            << '"' << line << '"';
        EXPECT_EQ(plain.numNormals == corners ? std::vector<int>(plain.normals, plain.normals + corners) : std::vector<int>(),
                  normals)
            << '"' << line << '"';
        if (::testing::Test::HasFailure())
            break;
    }
    EXPECT_GT(plainLines, 20000) << "the generated lines must exercise the plain reading";
}

} // namespace
} // namespace ZV
