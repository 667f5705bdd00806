// The application's dialogs in a real window under Xvfb, read back from the drawn pixels: the weights
// manager, chosen from the "Qelmark" menu, appears over the viewport with its list, and its red
// "Delete Selected" button lights up once a file on disk is selected; choosing the item again
// closes it. The API keys dialog stays open and shows its warning in red when the keys file cannot
// be written, and at the window's start size it shows its service's whole name.

#include "ToolWindowTest.h"

#include "Dialogs/QKAPIKeysManager.h"
#include "ImGuiModule.h"
#include "MLWeightsDownloaderSubsystem.h"
#include "QelmarkAppSubsystem.h"

#include "imgui.h"
#include "imgui_internal.h"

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

TEST_F(FAppDialogsWindowTest, AtTheStartSizeTheKeysDialogShowsTheWholeServiceName)
{
    const FIntPoint StartSize(1024, 768);
    ASSERT_EQ(ResizeWindow(StartSize), StartSize);
    UQKAPIKeysManager* Keys = AppSubsystem->GetAPIKeysManager();
    Keys->Open();
    const std::vector<FColor> Pixels = Capture("api_keys_start_size.png");

    ImGuiContext& Interface = *FImGuiModule::Get().GetContextManager().FindWorldContext(App->GetWorld())->GetContext();
    const ImGuiWindow* Dialog = nullptr;
    for (const ImGuiWindow* Window : Interface.Windows)
        if (Window->Active && std::string(Window->Name) == "API Keys")
            Dialog = Window;
    ASSERT_NE(Dialog, nullptr);
    ImGuiContext* Previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(&Interface);
    const float NameWidth = ImGui::CalcTextSize(Keys->GetServiceRows()[0].Label.c_str()).x;
    ImGui::SetCurrentContext(Previous);

    // The row of the name: the one with the blue "Clear" button at the dialog's right.
    const auto At = [&](int32 X, int32 Y) { return Pixels[size_t(Y) * size_t(CaptureSize.X) + size_t(X)]; };
    const int32 Left = int32(Dialog->Pos.x) + 2, Right = int32(Dialog->Pos.x + Dialog->Size.x) - 4;
    int32 RowTop = -1, RowBottom = -1;
    for (int32 Y = int32(Dialog->Pos.y + Interface.FontSize * 2.5f); Y < int32(Dialog->Pos.y + Dialog->Size.y); ++Y)
    {
        const FColor C = At(Right - 8, Y);
        const bool bBlue = C.B > C.R + 40 && C.B > 80;
        if (bBlue && RowTop < 0)
            RowTop = Y;
        if (!bBlue && RowTop >= 0)
        {
            RowBottom = Y;
            break;
        }
    }
    ASSERT_GT(RowBottom, RowTop) << "the service's row";
    // The name is the light text at the row's left: columns with light pixels, up to the first gap
    // wider than a letter.
    const auto Lit = [&](int32 X) {
        for (int32 Y = RowTop; Y < RowBottom; ++Y)
            if (const FColor C = At(X, Y); C.R > 150 && C.G > 150 && C.B > 150)
                return true;
        return false;
    };
    int32 First = Left;
    while (First < Right && !Lit(First))
        ++First;
    int32 Last = First;
    for (int32 X = First; X < Right && X - Last <= int32(Interface.FontSize); ++X)
        if (Lit(X))
            Last = X;
    ASSERT_GE(First, Left);
    EXPECT_GE(float(Last - First + 1), NameWidth - 3.0f) << "the service's name is cut off";
}
