// The application's dialogs in a real window under Xvfb, read back from the drawn pixels: the weights
// manager, chosen from the "Qelmark" menu, appears over the viewport with its list, and its red
// "Delete Selected" button lights up once a file on disk is selected; choosing the item again
// closes it. The API keys dialog stays open and shows its warning in red when the keys file cannot
// be written.

#include "ToolWindowTest.h"

#include "Dialogs/QKAPIKeysManager.h"
#include "MLWeightsDownloaderSubsystem.h"
#include "QelmarkAppSubsystem.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace
{
/** The button colour of "Delete Selected" (0.7, 0.2, 0.2), give or take the blending. */
bool IsDeleteRed(const FColor& C)
{
    return C.R > 160 && C.R < 200 && C.G > 35 && C.G < 70 && C.B > 35 && C.B < 70;
}

/** The warning colour of the API keys dialog (1, 0.4, 0.4), give or take the text's smoothing. */
bool IsWarningRed(const FColor& C)
{
    return C.R > 200 && C.G > 70 && C.G < 130 && C.B > 70 && C.B < 130 && std::abs(int(C.G) - int(C.B)) < 12;
}

class FAppDialogsWindowTest : public FToolWindowTest
{
protected:
    FAppDialogsWindowTest() : FToolWindowTest("appdialogs", 5) {}
    void SetUp() override
    {
        FToolWindowTest::SetUp();
        if (!IsStarted())
            return;
        AppSubsystem = UQelmarkAppSubsystem::Get();
        ASSERT_TRUE(AppSubsystem && AppSubsystem->GetWeightsManager() && AppSubsystem->GetAPIKeysManager());
    }
    static size_t Count(const std::vector<FColor>& Pixels, bool (*Test)(const FColor&))
    {
        return size_t(std::count_if(Pixels.begin(), Pixels.end(), Test));
    }

    UQelmarkAppSubsystem* AppSubsystem = nullptr;
};
} // namespace

TEST_F(FAppDialogsWindowTest, TheMenuShowsTheWeightsManagerAndASelectedFileLightsUpDelete)
{
    const FString Folder = UMLWeightsDownloaderSubsystem::GetWeightsDirectory();
    std::filesystem::create_directories(Folder.c_str());
    std::ofstream((Folder + "/sam3-f16.ggml").c_str(), std::ios::binary) << std::string(4096, 'w');

    const std::vector<FColor> Closed = Capture("weights_manager_closed.png");
    EXPECT_LT(Count(Closed, IsDeleteRed), 50u);

    const FZVMenuItem* Item = nullptr;
    for (const FZVMenuItem& Candidate : AppSubsystem->GetAppMenu()->Items)
        if (Candidate.Label == "Weights Manager...")
            Item = &Candidate;
    ASSERT_NE(Item, nullptr);
    Item->OnSelected();
    UQKWeightsManager* Manager = AppSubsystem->GetWeightsManager();
    ASSERT_TRUE(Manager->IsShown());
    ASSERT_EQ(Manager->GetList().Entries.size(), 1u);
    Manager->SetSelectedEntryIndex(0);

    const std::vector<FColor> Open = Capture("weights_manager_open.png");
    // The enabled red button: at least a 170 x 12 pixel block.
    EXPECT_GT(Count(Open, IsDeleteRed), 1500u);

    Item->OnSelected();
    EXPECT_LT(Count(Capture("weights_manager_closed_again.png"), IsDeleteRed), 50u);
}

TEST_F(FAppDialogsWindowTest, AKeysFileThatCannotBeWrittenKeepsTheKeysDialogOpenWithAWarning)
{
    // A folder where the keys file should be: no file can replace it.
    std::filesystem::create_directories(UQKAPIKeysManager::GetKeysFilePath().c_str());
    UQKAPIKeysManager* Keys = AppSubsystem->GetAPIKeysManager();
    ASSERT_NE(Keys, nullptr);
    Keys->Open();
    std::snprintf(Keys->GetServiceRows()[0].EditBuffer.data(), 256, "%s", "typed-key");
    const std::vector<FColor> Before = Capture("api_keys_open.png");
    EXPECT_LT(Count(Before, IsWarningRed), 40u);

    Keys->ApplyToServices();  // what "Done" does
    const std::vector<FColor> After = Capture("api_keys_save_failed.png");
    EXPECT_TRUE(Keys->IsShown());
    EXPECT_GT(Count(After, IsWarningRed), 300u) << "the warning line is drawn";
}
