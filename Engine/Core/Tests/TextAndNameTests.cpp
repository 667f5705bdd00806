/*
 * Pins down how names compare, how text patterns are filled and how strings are searched, split
 * and joined. The tests share no state; each builds its own values and compares them with literal
 * results.
 */
#include "CoreMinimal.h"

#include <gtest/gtest.h>
#include <unordered_map>

// LOCTEXT takes its namespace from this macro, and the GetNamespace check below expects the same
// string, so the two must change together.
#define LOCTEXT_NAMESPACE "TextTests"

namespace
{
TEST(Name, ComparesAndHashesWithoutCaseButKeepsItsSpelling)
{
    const FName Lower("toolsettings");
    const FName Mixed("ToolSettings");
    EXPECT_EQ(Lower, Mixed);
    EXPECT_EQ(Mixed.ToString(), "ToolSettings");
    EXPECT_EQ(Lower.ToString(), "toolsettings");
    EXPECT_TRUE(Mixed == "TOOLSETTINGS");
    EXPECT_NE(FName("Tool"), Mixed);

    // Hashing must agree with equality: a key stored in one spelling has to be found by the other,
    // which a case-sensitive hash would break.
    std::unordered_map<FName, int32> Map;
    Map[Lower] = 1;
    EXPECT_EQ(Map.count(Mixed), 1u);

    EXPECT_TRUE(FName().IsNone());
    EXPECT_TRUE(FName("").IsNone());
    EXPECT_TRUE(FName("none").IsNone());
}

struct FFormatCase
{
    const char* Pattern;
    const char* Expected;
};

TEST(Text, FormatFillsOrderedArguments)
{
    // Argument 0 is the path and argument 1 the number 7. A placeholder that cannot be filled
    // stays in the output as written, while a backtick is dropped and keeps the brace after it
    // literal.
    const FFormatCase Cases[] = {
        {"Mesh file {0} does not exist", "Mesh file /a b.obj does not exist"},
        {"{1} then {0}", "7 then /a b.obj"},
        {"{0}{0}", "/a b.obj/a b.obj"},
        {"missing {5} stays", "missing {5} stays"},
        {"escaped `{0}", "escaped {0}"},
        {"unclosed {0", "unclosed {0"},
        {"{name} is not ordered", "{name} is not ordered"},
    };
    for (const FFormatCase& Case : Cases)
    {
        const FText Result = FText::Format(FText::FromString(Case.Pattern), FText::FromString("/a b.obj"), 7);
        EXPECT_EQ(Result.ToString(), Case.Expected) << Case.Pattern;
    }
}

TEST(Text, FormatFillsNamedArgumentsAndFormatsNumbers)
{
    FFormatNamedArguments Arguments;
    Arguments.Add("Count", 1234567);
    Arguments.Add("Ratio", 3.14159);
    Arguments.Add("Whole", 2.0);
    Arguments.Add("Negative", -1500);
    // Numbers are grouped by thousands and cut to three decimals, so 3.14159 becomes 3.142 and 2.0
    // becomes 2. {Other} has no argument and stays.
    const FText Result = FText::Format(LOCTEXT("Stats", "{Count} tris, {Ratio}, {Whole}, {Negative}, {Other}"), Arguments);
    EXPECT_EQ(Result.ToString(), "1,234,567 tris, 3.142, 2, -1,500, {Other}");

    const FText Keyed = LOCTEXT("FileSaveError", "Error writing scene to file {0}");
    EXPECT_EQ(Keyed.GetNamespace(), "TextTests");
    EXPECT_EQ(Keyed.GetKey(), "FileSaveError");
    EXPECT_EQ(NSLOCTEXT("UZVSceneSubsystem", "K", "Add SceneObject").ToString(), "Add SceneObject");
    EXPECT_TRUE(FText().IsEmpty());
}

TEST(String, SearchAndSplitHelpers)
{
    const FString Path = "C:\\Models/Part.Final.OBJ";
    EXPECT_TRUE(Path.EndsWith(".obj"));
    EXPECT_FALSE(Path.EndsWith(".obj", ESearchCase::CaseSensitive));
    // The escaped backslash is one character, so "Models" starts at 3, the first dot is at 14 and
    // the last at 20.
    EXPECT_EQ(Path.Find("."), 14);
    EXPECT_EQ(Path.Find(".", ESearchCase::IgnoreCase, ESearchDir::FromEnd), 20);
    FString Left, Right;
    ASSERT_TRUE(Path.Split(".", &Left, &Right, ESearchCase::IgnoreCase, ESearchDir::FromEnd));
    EXPECT_EQ(Left, "C:\\Models/Part.Final");
    EXPECT_EQ(Right, "OBJ");
    EXPECT_EQ(Path.Mid(3, 6), "Models");
    // A count past the end is cut to what is left, and the negative count below gives an empty
    // string.
    EXPECT_EQ(Path.Mid(19, 100), "l.OBJ");
    EXPECT_EQ(Path.Left(-3), "");

    std::vector<FString> Pieces;
    // The input has four pieces, "a", "", "b" and ""; culling the empty ones leaves two.
    EXPECT_EQ(FString("a||b|").ParseIntoArray(Pieces, "|", true), 2);
    EXPECT_EQ(FString("a||b|").ParseIntoArray(Pieces, "|", false), 4);
    EXPECT_EQ(FString("AaAa").Replace("a", "x"), "xxxx");
    EXPECT_EQ(FString("AaAa").Replace("a", "x", ESearchCase::CaseSensitive), "AxAx");
    EXPECT_EQ(FString("/dir/") / "/file", "/dir/file");
    EXPECT_EQ(FString::SanitizeFloat(1.0), "1.0");
    EXPECT_EQ(FString::SanitizeFloat(0.1), "0.1");
    EXPECT_EQ(FString::Printf("%s=%d", "Key", 5), "Key=5");
}
}

#undef LOCTEXT_NAMESPACE
