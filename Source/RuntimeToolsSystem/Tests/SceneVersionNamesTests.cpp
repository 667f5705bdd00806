/*
 * Checks the naming scheme for numbered scene versions, in which a name is a stem, an underscore
 * and a number. One table drives parsing, the next name and the previous name together, so each
 * row states a complete rule, and each next name is parsed again to close the loop. Separate tests
 * cover cutting a path down to its base name and the upper limit of the number.
 */
#include "MeshScene/SceneVersionNames.h"

#include <gtest/gtest.h>

namespace
{
using namespace ZV::SceneVersions;

struct FVersionNameCase
{
    const char* Base;
    bool bIsVersion;
    // Compared only when bIsVersion is true; the other rows hold 0 as a filler.
    int32 Number;
    const char* Next;
    const char* Previous;  // null: no previous version
};

// Names the application makes read back as the number they were made from; names that merely end in
// digits are base names.
const FVersionNameCase Cases[] = {
    {"scene", false, 0, "scene_001", nullptr},
    {"scene_001", true, 1, "scene_002", "scene"},
    {"scene_010", true, 10, "scene_011", "scene_009"},
    {"model_999", true, 999, "model_1000", "model_998"},
    {"model_1000", true, 1000, "model_1001", "model_999"},
    {"scan123", false, 0, "scan123_001", nullptr},
    {"a_01", false, 0, "a_01_001", nullptr},
    {"x_0100", false, 0, "x_0100_001", nullptr},
    {"x_000", false, 0, "x_000_001", nullptr},
    {"_001", false, 0, "_001_001", nullptr},
    {"abc", false, 0, "abc_001", nullptr},
};

TEST(SceneVersionNames, ParseNextAndPreviousFollowTheTable)
{
    for (const FVersionNameCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Base);
        FString Stem;
        int32 Number = 0;
        EXPECT_EQ(ParseVersion(Case.Base, Stem, Number), Case.bIsVersion);
        if (Case.bIsVersion) EXPECT_EQ(Number, Case.Number);
        FString Next;
        ASSERT_TRUE(MakeNextVersionName(Case.Base, Next));
        EXPECT_EQ(Next, Case.Next);
        FString Previous;
        EXPECT_EQ(MakePreviousVersionName(Case.Base, Previous), Case.Previous != nullptr);
        if (Case.Previous) EXPECT_EQ(Previous, Case.Previous);

        // Whatever the next name is, it reads back as one version further.
        FString NextStem;
        int32 NextNumber = 0;
        ASSERT_TRUE(ParseVersion(Next, NextStem, NextNumber));
        // A base name counts as version 0, so "scan123" leads to 1.
        EXPECT_EQ(NextNumber, Case.bIsVersion ? Case.Number + 1 : 1);
    }
}

TEST(SceneVersionNames, BaseDropsFolderAndTwoExtensions)
{
    EXPECT_EQ(GetVersionBase("/tmp/scenes/model_002.qmk"), "model_002");
    EXPECT_EQ(GetVersionBase("a.b.qmk"), "a");
    EXPECT_EQ(GetVersionBase("(Unsaved)"), "(Unsaved)");
}

TEST(SceneVersionNames, NumbersStopBeforeOverflow)
{
    FString Next;
    // 999999999 and its successor both fit in an int32, so the refusal comes from a limit below
    // the type's own maximum.
    EXPECT_FALSE(MakeNextVersionName("m_999999999", Next));
}
}
