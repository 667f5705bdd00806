/*
 * Covers the small services around the engine core: dates, random numbers, GUIDs, paths, modules
 * and console commands. Most cases feed a fixed input and compare with a literal result, including
 * input that must be refused. The module test works differently: two recording modules write their
 * starts and stops to one shared log, and the order of its entries is the result. Module and
 * console managers are reached through Get(), so what a test registers there has to be removed
 * again.
 */
#include "HAL/ConsoleManager.h"
#include "Misc/DateTime.h"
#include "Misc/Guid.h"
#include "Misc/Paths.h"
#include "Misc/RandomStream.h"
#include "Modules/ModuleManager.h"

#include <gtest/gtest.h>

namespace
{
TEST(DateTime, CivilDatesAndUnixTimeRoundTrip)
{
    const FDateTime Epoch(1970, 1, 1);
    EXPECT_EQ(Epoch.ToUnixTimestamp(), 0);
    const FDateTime Leap(2024, 2, 29, 23, 59, 58, 500);
    EXPECT_EQ(Leap.GetYear(), 2024);
    EXPECT_EQ(Leap.GetMonth(), 2);
    EXPECT_EQ(Leap.GetDay(), 29);
    EXPECT_EQ(Leap.GetSecond(), 58);
    EXPECT_EQ(Leap.GetMillisecond(), 500);
    EXPECT_EQ(Leap.ToString(), "2024.02.29-23.59.58");
    // Unix time counts whole seconds, so the 500 milliseconds are lost. The text form does not
    // show them, which is why strings are compared here.
    EXPECT_EQ(FDateTime::FromUnixTimestamp(Leap.ToUnixTimestamp()).ToString(), Leap.ToString());
    // February 29 exists in 2024, so the span is two days, not one.
    EXPECT_DOUBLE_EQ((FDateTime(2024, 3, 1) - FDateTime(2024, 2, 28)).GetTotalSeconds(), 2 * 86400.0);
    const int64 Now = FDateTime::UtcNow().ToUnixTimestamp();
    EXPECT_GT(Now, 1'600'000'000);
}

TEST(RandomStream, SameSeedSameNumbersAndRangesHold)
{
    FRandomStream A(1234);
    FRandomStream B(1234);
    for (int32 Index = 0; Index < 100; ++Index)
    {
        EXPECT_EQ(A.GetUnsignedInt(), B.GetUnsignedInt());
    }
    // Equal seeds after 100 draws mean that both streams also continue alike.
    EXPECT_EQ(A.GetCurrentSeed(), B.GetCurrentSeed());
    for (int32 Index = 0; Index < 1000; ++Index)
    {
        // Both ends belong to the range, so seven values are possible; FRand below excludes its
        // upper end.
        const int32 Value = A.RandRange(-3, 3);
        EXPECT_GE(Value, -3);
        EXPECT_LE(Value, 3);
        const float Fraction = A.FRand();
        EXPECT_GE(Fraction, 0.0f);
        EXPECT_LT(Fraction, 1.0f);
    }
}

TEST(Guid, FormatsParseBackAndBadTextIsRefused)
{
    const FGuid Guid = FGuid::NewGuid();
    EXPECT_TRUE(Guid.IsValid());
    EXPECT_NE(Guid, FGuid::NewGuid());
    for (const EGuidFormats Format :
         {EGuidFormats::Digits, EGuidFormats::DigitsWithHyphens, EGuidFormats::DigitsWithHyphensLower})
    {
        FGuid Parsed;
        ASSERT_TRUE(FGuid::Parse(Guid.ToString(Format), Parsed));
        EXPECT_EQ(Parsed, Guid);
    }
    // Starts with a known value to show that a failed parse leaves the output alone. The three bad
    // texts have too few digits, letters outside hex, and misplaced hyphens.
    FGuid Untouched(1, 2, 3, 4);
    EXPECT_FALSE(FGuid::Parse("1234", Untouched));
    EXPECT_FALSE(FGuid::Parse("ZZZZZZZZ000000000000000000000000", Untouched));
    EXPECT_FALSE(FGuid::Parse("0000000000-00-0000-0000-00000000000", Untouched));
    EXPECT_EQ(Untouched, FGuid(1, 2, 3, 4));
}

struct FPathCase
{
    const char* Input;
    const char* Collapsed;
};

TEST(Paths, CollapseAndNamePieces)
{
    // In the second case the first \"..\" cancels \"a\" and the other has nothing left to cancel,
    // so a relative path keeps it. Backslashes become slashes, and a trailing slash stays.
    const FPathCase Cases[] = {
        {"/a/b/../c/./d", "/a/c/d"},
        {"a/../../b", "../b"},
        {"C:\\dir\\file.obj", "C:/dir/file.obj"},
        {"/a/b/", "/a/b/"},
    };
    for (const FPathCase& Case : Cases)
    {
        FString Path = Case.Input;
        EXPECT_TRUE(FPaths::CollapseRelativeDirectories(Path));
        EXPECT_EQ(Path, Case.Collapsed) << Case.Input;
    }
    // An absolute path has nothing above its root, so the second \"..\" makes the call fail
    // instead of being kept.
    FString Above = "/a/../../b";
    EXPECT_FALSE(FPaths::CollapseRelativeDirectories(Above));

    EXPECT_EQ(FPaths::GetBaseFilename("/x/scene.v2.qmk"), "scene.v2");
    EXPECT_EQ(FPaths::GetExtension("/x/scene.v2.qmk", true), ".qmk");
    // The dot belongs to a directory name and must not be taken for the start of an extension.
    EXPECT_EQ(FPaths::GetExtension("/x.d/noext"), "");
    EXPECT_EQ(FPaths::GetCleanFilename("C:\\x\\y.obj"), "y.obj");
    EXPECT_EQ(FPaths::ChangeExtension("/x/a.obj", "stl"), "/x/a.stl");
    EXPECT_EQ(FPaths::ConvertRelativePathToFull("/base/dir", "../f.obj"), "/base/f.obj");
    FString Relative = "/home/u/Content/Mesh/a.obj";
    // The base ends in a slash, so Bin itself is the starting directory: one step up reaches
    // /home/u, then the path goes down into Content.
    ASSERT_TRUE(FPaths::MakePathRelativeTo(Relative, "/home/u/Bin/"));
    EXPECT_EQ(Relative, "../Content/Mesh/a.obj");
}

// Base for modules that report their lifecycle. Derived classes supply just a name, which labels
// the log entries and decides whether a dependency is loaded during startup.
class FRecordingModule : public IModuleInterface
{
public:
    // The static inside the function is created on first use and shared by all recording modules,
    // whatever order the globals are set up in.
    static std::vector<FString>& Log()
    {
        static std::vector<FString> Entries;
        return Entries;
    }
    void StartupModule() override
    {
        // Logged before the nested load, so B's entry comes ahead of that of A, which starts while
        // B is still starting.
        Log().push_back("start " + Name());
        if (Name() == "TestModuleB")
        {
            FModuleManager::Get().LoadModule("TestModuleA");  // a dependency, started from inside
        }
    }
    void ShutdownModule() override { Log().push_back("stop " + Name()); }
    virtual FString Name() const = 0;
};
class FTestModuleA : public FRecordingModule
{
    FString Name() const override { return "TestModuleA"; }
};
class FTestModuleB : public FRecordingModule
{
    FString Name() const override { return "TestModuleB"; }
};
IMPLEMENT_MODULE(FTestModuleA, TestModuleA);
IMPLEMENT_MODULE(FTestModuleB, TestModuleB);

TEST(ModuleManager, StartsOnceAndShutsDownInReverseOrder)
{
    FModuleManager& Manager = FModuleManager::Get();
    EXPECT_EQ(Manager.LoadModule("NoSuchModule"), nullptr);
    ASSERT_NE(Manager.LoadModule("TestModuleB"), nullptr);
    // A is already running because B loaded it; this second request must not add another start to
    // the log.
    Manager.LoadModule("TestModuleA");
    EXPECT_TRUE(Manager.IsModuleLoaded("testmodulea"));
    // Stops run in the reverse order of the start entries: B was entered first and therefore stops
    // last.
    Manager.UnloadModulesAtShutdown();
    EXPECT_EQ(FRecordingModule::Log(),
              (std::vector<FString>{"start TestModuleB", "start TestModuleA", "stop TestModuleA", "stop TestModuleB"}));
}

TEST(ConsoleManager, RunsCommandsByNameWithArguments)
{
    std::vector<FString> Received;
    // The command holds a reference to the local Received, so it has to be unregistered before the
    // test returns.
    const int32 Id = IConsoleManager::Get().RegisterConsoleCommand("t.MaxFPS", "frame limit",
                                                                   [&](const std::vector<FString>& Args) { Received = Args; });
    // The name matches in any case, extra spaces are dropped, and the handler gets the arguments
    // without the command name.
    EXPECT_TRUE(IConsoleManager::Get().ProcessUserConsoleInput("  T.MAXFPS   60 "));
    EXPECT_EQ(Received, std::vector<FString>{"60"});
    EXPECT_FALSE(IConsoleManager::Get().ProcessUserConsoleInput("stat fps"));
    IConsoleManager::Get().UnregisterConsoleObject(Id);
    EXPECT_FALSE(IConsoleManager::Get().ProcessUserConsoleInput("t.MaxFPS 30"));
}
}
