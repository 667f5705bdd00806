// Save As through the desktop dialog: a name typed without ".qmk" that names an existing scene file
// is replaced only when the user says so. The dialog is a fake "zenity" alone on PATH that answers
// with the typed name.
#include "ToolsFrameworkFixture.h"

#include "MeshScene/SceneFileOperations.h"
#include "MeshScene/SceneMessageBox.h"
#include "RuntimeToolsFramework/ZVDesktopPlatformAPI.h"
#include "ZVPlatformSubsystem.h"

#include <cstdlib>
#include <fstream>
#include <optional>

namespace
{
namespace fs = std::filesystem;

// Replaces PATH, DISPLAY, the platform API and the message box handler for one test and puts them
// back afterwards. All four reach beyond the fixture, so whatever is added to the set-up needs its
// counterpart in the tear-down.
class FSceneSaveAsReplaceTest : public FToolsFrameworkFixture
{
protected:
    void SetUp() override
    {
        FToolsFrameworkFixture::SetUp();
        // The text is copied because the pointer from getenv may not survive the setenv below. An
        // empty optional keeps an unset variable apart from an empty one.
        SavedPath = std::getenv("PATH") ? std::optional<std::string>(std::getenv("PATH")) : std::nullopt;
        SavedDisplay = std::getenv("DISPLAY") ? std::optional<std::string>(std::getenv("DISPLAY")) : std::nullopt;
        fs::create_directories(TempDir / "bin");
        const fs::path Zenity = TempDir / "bin" / "zenity";
        // The temporary stream closes at the end of this statement, so the script is complete
        // before it is run.
        std::ofstream(Zenity) << "#!/bin/sh\nprintf '%s\\n' '" << (TempDir / "model").string() << "'\n";
        // Without the execute permission the script could not be started as a program.
        fs::permissions(Zenity, fs::perms::owner_all);
        ::setenv("PATH", (TempDir / "bin").c_str(), 1);
        ::setenv("DISPLAY", ":99", 1);
        PushPlatformAPI(std::make_shared<FZVDesktopPlatformAPI>());
    }
    void TearDown() override
    {
        PopPlatformAPI();
        // The test's handler refers to local variables of the test body, which are gone by now, so
        // it must not stay installed.
        SetSceneMessageBoxHandler({});
        Restore("PATH", SavedPath);
        Restore("DISPLAY", SavedDisplay);
        FToolsFrameworkFixture::TearDown();
    }
    static void Restore(const char* Name, const std::optional<std::string>& Value)
    {
        if (Value)
        {
            ::setenv(Name, Value->c_str(), 1);
        }
        else
        {
            ::unsetenv(Name);
        }
    }

    std::optional<std::string> SavedPath;
    std::optional<std::string> SavedDisplay;
};
} // namespace

TEST_F(FSceneSaveAsReplaceTest, TypingTheNameOfAnExistingSceneWithoutItsExtensionAsksBeforeReplacingIt)
{
    const fs::path Existing = TempDir / "model.qmk";
    FZVSceneFileOperations::SaveCurrentSceneAs(*Scene, Existing.string());
    ASSERT_TRUE(fs::is_regular_file(Existing));
    const FString Other = (TempDir / "other.qmk").string();
    // Saving elsewhere makes other.qmk the current file, so that model.qmk is a foreign file when
    // its name is typed.
    FZVSceneFileOperations::SaveCurrentSceneAs(*Scene, Other);
    ASSERT_EQ(Scene->CurrentSceneFilePath, Other);

    // Cancel has to come first: it must leave other.qmk current, which could not be seen once Yes
    // has switched to model.qmk.
    for (const EZVSceneMessageReply Answer : {EZVSceneMessageReply::Cancel, EZVSceneMessageReply::Yes})
    {
        std::vector<std::string> Asked;
        SetSceneMessageBoxHandler([&](EZVSceneMessageButtons, const FText& Message) {
            Asked.push_back(Message.ToString());
            return Answer;
        });
        // The empty path is what brings up the dialog.
        FZVSceneFileOperations::SaveCurrentSceneAs(*Scene, "");
        ASSERT_EQ(Asked.size(), 1u);
        EXPECT_NE(Asked.front().find("\"model.qmk\" already exists"), std::string::npos) << Asked.front();
        EXPECT_EQ(Scene->CurrentSceneFilePath, Answer == EZVSceneMessageReply::Yes ? FString(Existing.string()) : Other);
    }
}
