// The stack of platform-services providers through which every file dialog passes.

#include "ZVPlatformSubsystem.h"

#include "Engine/Engine.h"

#include <gtest/gtest.h>

namespace
{
// Answers every request with its own name as the chosen path.
class FScriptedPlatformAPI : public IZVPlatformAPI
{
public:
    explicit FScriptedPlatformAPI(FString InName) : Name(std::move(InName)) {}

    bool OpenFileDialog(const FString&, const FString&, const FString&, const FString&, std::vector<FString>& OutFilenames,
                        int32& OutFilterIndex, uint32) override
    {
        OutFilenames = {Name};
        // Differs from the -7 that AskAllDialogs passes in, so a successful answer also changes
        // the filter index.
        OutFilterIndex = 2;
        return true;
    }
    bool SaveFileDialog(const FString&, const FString&, const FString&, const FString&, FString& OutFilename) override
    {
        OutFilename = Name;
        return true;
    }
    bool SelectFolderDialog(const FString&, const FString&, FString& OutFolderName) override
    {
        OutFolderName = Name;
        return true;
    }

private:
    FString Name;
};

// What the provider on top answers to each of the three dialogs; "-" for a refusal that left the
// out-parameters as they were.
std::vector<FString> AskAllDialogs()
{
    // Fetched anew on every call, so each check sees whichever provider is on top at that moment.
    IZVPlatformAPI* API = GetActivePlatformAPI();
    std::vector<FString> Answers;
    std::vector<FString> Files = {"untouched"};
    // A value no filter would have, so a refusal that still wrote the index is reported as
    // "touched".
    int32 Filter = -7;
    const bool bOpened = API->OpenFileDialog("Open Qelmark Scene", "", "scene.qmk", "Qelmark Scene File (*.qmk)|*.qmk", Files, Filter, 0);
    Answers.push_back(bOpened ? Files.at(0) : (Files == std::vector<FString>{"untouched"} && Filter == -7 ? "-" : "touched"));
    FString Path = "untouched";
    Answers.push_back(API->SaveFileDialog("Save Qelmark Scene As...", "", "scene.qmk", "Qelmark Scene File (*.qmk)|*.qmk", Path)
                          ? Path
                          : (Path == "untouched" ? "-" : "touched"));
    FString Folder = "untouched";
    Answers.push_back(API->SelectFolderDialog("Select Output Folder...", "", Folder) ? Folder : (Folder == "untouched" ? "-" : "touched"));
    return Answers;
}

// The expected answers when all three dialogs return false and leave their out-parameters alone.
const std::vector<FString> Refused = {"-", "-", "-"};

// Gives each test its own engine with initialized subsystems, and so a provider stack without
// pushes left over from another test.
class ZVPlatformSubsystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An engine left behind by another test would be overwritten below, so the fixture insists
        // on starting without one.
        ASSERT_EQ(GEngine, nullptr);
        Engine = NewObject<UEngine>();
        Engine->AddToRoot();  // as the application holds it, through garbage collections
        GEngine = Engine;
        Engine->InitializeSubsystems();
        ASSERT_NE(Engine->GetEngineSubsystem<UZVPlatformSubsystem>(), nullptr);
    }
    void TearDown() override
    {
        // Subsystems are shut down while GEngine still points to the engine. The pointer is
        // cleared before the engine is unrooted and marked as garbage, so it never names a dead
        // object.
        Engine->DeinitializeSubsystems();
        GEngine = nullptr;
        Engine->RemoveFromRoot();
        Engine->MarkAsGarbage();
    }

    UEngine* Engine = nullptr;
};

TEST_F(ZVPlatformSubsystemTest, DefaultProviderRefusesEveryDialogAndWritesNothing)
{
    EXPECT_EQ(AskAllDialogs(), Refused);
}

// Pops return to the previous provider in last-in, first-out order, down to the refusing default.
TEST_F(ZVPlatformSubsystemTest, PushesNestAndTheBottomProviderIsNeverPopped)
{
    PushPlatformAPI(std::make_shared<FScriptedPlatformAPI>("first"));
    EXPECT_EQ(AskAllDialogs(), (std::vector<FString>{"first", "first", "first"}));
    PushPlatformAPI(std::make_shared<FScriptedPlatformAPI>("second"));
    EXPECT_EQ(AskAllDialogs(), (std::vector<FString>{"second", "second", "second"}));
    PopPlatformAPI();
    EXPECT_EQ(AskAllDialogs(), (std::vector<FString>{"first", "first", "first"}));
    PopPlatformAPI();
    EXPECT_EQ(AskAllDialogs(), Refused);
    // Only the default is left, so these two extra pops must change nothing: the depth stays 1 and
    // the dialogs still get an answer.
    PopPlatformAPI();
    PopPlatformAPI();
    EXPECT_EQ(Engine->GetEngineSubsystem<UZVPlatformSubsystem>()->GetStackDepth(), 1);
    EXPECT_EQ(AskAllDialogs(), Refused);
}

// Ownership is observed through a weak pointer, which does not count as an owner.
TEST_F(ZVPlatformSubsystemTest, TheStackKeepsAProviderAliveUntilItIsPopped)
{
    auto Provider = std::make_shared<FScriptedPlatformAPI>("held");
    const std::weak_ptr<FScriptedPlatformAPI> Watch = Provider;
    // Moving hands over the test's only strong reference, so from here on the stack alone keeps
    // the provider alive.
    PushPlatformAPI(std::move(Provider));
    EXPECT_FALSE(Watch.expired());
    PopPlatformAPI();
    EXPECT_TRUE(Watch.expired());
}

// Uses no fixture, so GEngine stays null and there is no subsystem to hold a stack.
TEST(ZVPlatformServicesWithoutEngine, PushAndPopDoNothingAndDialogsAreRefused)
{
    ASSERT_EQ(GEngine, nullptr);
    auto Provider = std::make_shared<FScriptedPlatformAPI>("lost");
    const std::weak_ptr<FScriptedPlatformAPI> Watch = Provider;
    PushPlatformAPI(std::move(Provider));
    // With no stack to store it, the provider is released by the time the push returns.
    EXPECT_TRUE(Watch.expired());
    PopPlatformAPI();
    // Callers use the result without a null check, as AskAllDialogs does, so a refusing provider
    // must exist even without an engine.
    ASSERT_NE(GetActivePlatformAPI(), nullptr);
    EXPECT_EQ(AskAllDialogs(), Refused);
}
}
