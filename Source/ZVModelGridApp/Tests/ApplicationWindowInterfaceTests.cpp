// The application in a real window under Xvfb: its interface is drawn with the menu bar and the tool
// palette, a click on the palette's first button starts that tool, which brings up the accept/cancel
// bar, the shortcuts viewer and history browser appear when toggled, and the sample mesh that ships
// beside the program imports without asking. The screenshots are kept in
// the test's working folder (Screenshots/) for a look after a run.

#include "ModelGridAppUserSettings.h"
#include "ToolsFrameworkDemoGameModeBase.h"
#include "ZVGameInstance.h"
#include "ZVGameViewportClient.h"
#include "ZVInterfaceFont.h"
#include "WindowTestApplication.h"
#include "XvfbDisplay.h"

#include "Application/ApplicationWindowHooks.h"
#include "Application/EngineApplication.h"
#include "Application/GlfwApplicationPlatform.h"
#include "FrameworkUI/ZVAcceptCancelPanel.h"
#include "FrameworkUI/ZVToolUISubsystem.h"
#include "MeshScene/DynamicMeshSO.h"
#include "MeshScene/ZVSceneSubsystem.h"
#include "Misc/Paths.h"
#include "OpenGLRenderer.h"
#include "RuntimeToolsFramework/RuntimeToolsFrameworkSubsystem.h"
#include "ScreenshotFiles.h"
#include "Tools/ZVAppImportMeshTool.h"
#include "ZVPlatformSubsystem.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace
{
/** Answers every open-file dialog with one file. */
class FOneFileDialog : public IZVPlatformAPI
{
public:
    explicit FOneFileDialog(FString InFile) : File(std::move(InFile)) {}
    bool OpenFileDialog(const FString&, const FString&, const FString&, const FString&, std::vector<FString>& OutFiles,
                        int32&, uint32) override
    {
        // Counted so that a test can tell how often the user would have been asked.
        ++OpenCalls;
        OutFiles = {File};
        return true;
    }
    // Saving and choosing a folder are answered as if the user had cancelled.
    bool SaveFileDialog(const FString&, const FString&, const FString&, const FString&, FString&) override { return false; }
    bool SelectFolderDialog(const FString&, const FString&, FString&) override { return false; }
    FString File;
    int32 OpenCalls = 0;
};

bool IsButtonBlue(const FColor& Pixel)
{
    // Blue has to lead red clearly and not be too dark: (40, 90, 160) passes, the grey (120, 120,
    // 120) fails the first test and (0, 0, 60) the second.
    return Pixel.B > Pixel.R + 40 && Pixel.B > 80;
}

/** The vertical middle of the second blue run down column X (the first is the palette's tab). */
int32 FindPaletteButtonRow(const std::vector<FColor>& Pixels, FIntPoint Size, int32 X)
{
    // Only runs that have ended count, so one that reaches the bottom of the picture is ignored.
    // With fewer than two complete runs the result is -1.
    int32 Runs = 0;
    int32 RunStart = -1;
    for (int32 Y = 0; Y < Size.Y; ++Y)
    {
        const bool bBlue = IsButtonBlue(Pixels[size_t(Y) * size_t(Size.X) + size_t(X)]);
        if (bBlue && RunStart < 0)
        {
            RunStart = Y;
        }
        else if (!bBlue && RunStart >= 0)
        {
            if (++Runs == 2)
            {
                // Y is the first row after the run. With blue in rows 30 to 49 and 60 to 83, the
                // second run ends at Y = 84 and the result is (60 + 84) / 2 = 72.
                return (RunStart + Y) / 2;
            }
            // Makes the next blue row start a new run.
            RunStart = -1;
        }
    }
    return -1;
}

// Shares only the folders and helpers. Each test makes its own display and application and must
// call Shutdown itself, since TearDown does no more than release the folders.
class FWindowInterfaceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Folders = std::make_unique<FWindowTestUserFolders>("ui");
        Root = Folders->Root();
    }
    void TearDown() override { Folders.reset(); }

    // Applies the event at once, between frames; its effect shows only after the caller runs some.
    void Send(EApplicationInputEventType Type, const char* Key, FVector2D Pixel)
    {
        FApplicationInputEvent Event;
        Event.Type = Type;
        Event.Key = FName(Key);
        Event.CursorPosition = Pixel;
        Event.bFocused = true;
        FApplicationWindowHooks& Hooks = FApplicationWindowHooks::Get();
        // The argument is evaluated first, so the event is preprocessed before the input state
        // takes it together with that result.
        Hooks.GetInputState().ApplyEvent(Event, Hooks.PreprocessInput(Event));
    }

    /** Captures the whole viewport after the next frame. */
    std::vector<FColor> Capture(FEngineApplication& App, FIntPoint& OutSize)
    {
        std::vector<FColor> Result;
        IZVViewportCaptureProvider* Provider = IZVViewportCaptureProvider::GetCurrent();
        EXPECT_NE(Provider, nullptr);
        if (Provider)
        {
            // The callback writes to Result and OutSize while the frame below runs. If it is never
            // called, Result is empty and OutSize keeps its old value.
            Provider->RequestViewportCapture(
                [&](std::vector<FColor> Pixels, const FIntRect& Rect, FIntPoint) {
                    Result = std::move(Pixels);
                    OutSize = Rect.Size();
                },
                FIntRect());
        }
        App.RunFrames(1);
        return Result;
    }

    /** Starts the application in a window with the real game mode; null when it cannot. */
    std::unique_ptr<FEngineApplication> StartApplication() { return StartWindowApplication(); }

    // Compares red and green only, so a change in blue alone does not count: (10, 20, 30) against
    // (10, 20, 200) adds nothing. The shorter picture sets the range, so an empty capture gives 0
    // and fails the callers' lower bounds.
    static size_t CountChangedPixels(const std::vector<FColor>& Before, const std::vector<FColor>& After)
    {
        size_t Changed = 0;
        for (size_t Index = 0; Index < std::min(Before.size(), After.size()); ++Index)
        {
            Changed += (Before[Index].R != After[Index].R || Before[Index].G != After[Index].G) ? 1 : 0;
        }
        return Changed;
    }

    static void KeepScreenshot(const char* Name, const std::vector<FColor>& Pixels, FIntPoint Size)
    {
        // The path is relative to the working folder; a folder that already exists is no error.
        std::filesystem::create_directories("Screenshots");
        SaveScreenshotPng(FString((std::filesystem::path("Screenshots") / Name).string()), Pixels, Size);
    }

    std::unique_ptr<FWindowTestUserFolders> Folders;
    std::filesystem::path Root;
};

TEST_F(FWindowInterfaceTest, TheSampleMeshBesideTheProgramImportsWithoutAsking)
{
    // Declared before the application so that it is destroyed after it, also when an assertion
    // leaves the test early.
    FXvfbDisplay Display;
    if (!Display.Start())
    {
        GTEST_SKIP() << "No Xvfb binary or display";
    }
    std::unique_ptr<FEngineApplication> App = StartApplication();
    ASSERT_NE(App, nullptr);
    App->RunFrames(2);
    const FString Bunny = FPaths::Combine(FPaths::ProjectContentDir(), "SampleOBJFiles", "bunny.obj");
    // Tells a missing sample file apart from an import that fails.
    ASSERT_TRUE(std::filesystem::is_regular_file(*Bunny)) << *Bunny;
    UZVSceneSubsystem* Scene = UZVSceneSubsystem::GetInstance();
    ASSERT_NE(Scene, nullptr);

    Scene->ImportMeshFile(Bunny, false);
    // The mesh is read on a worker; the tool accepts by itself once its first preview exists.
    const auto GiveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Frames have to keep running, since the tool advances with them. After 20 seconds the loop
    // gives up and the assertion below reports the missing object.
    while (Scene->GetNumObjects() == 0 && std::chrono::steady_clock::now() < GiveUp)
    {
        App->RunFrames(1);
        // Leaves the worker time between the frames.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }

    ASSERT_EQ(Scene->GetNumObjects(), 1);
    int32 Triangles = 0;
    // The scene holds exactly one object here, so the sum is the triangle count of the imported
    // mesh.
    Scene->ForEachDynamicMeshSO([&](UDynamicMeshSO* Object) {
        Object->ProcessMesh([&](const UE::Geometry::FDynamicMesh3& Mesh) { Triangles += Mesh.TriangleCount(); });
    });
    // The exact number catches a partly read mesh; it belongs to the sample file and changes with
    // it.
    EXPECT_EQ(Triangles, 3674);
    App->Shutdown();
}

TEST_F(FWindowInterfaceTest, ShortcutsViewerAndHistoryBrowserAppearWhenToggled)
{
    FXvfbDisplay Display;
    if (!Display.Start())
    {
        GTEST_SKIP() << "No Xvfb binary or display";
    }
    std::unique_ptr<FEngineApplication> App = StartApplication();
    ASSERT_NE(App, nullptr);
    // The interface should have settled before the first picture, or its own late drawing would
    // count as a change.
    App->RunFrames(10);
    UZVToolUISubsystem* UI = UZVToolUISubsystem::GetInstance();
    ASSERT_NE(UI, nullptr);

    FIntPoint Size;
    const std::vector<FColor> Start = Capture(*App, Size);
    ASSERT_EQ(Start.size(), size_t(Size.X) * size_t(Size.Y));
    KeepScreenshot("startup.png", Start, Size);

    // The call below toggles, so it shows the viewer only if it was hidden before.
    ASSERT_FALSE(UI->IsShortcutsViewerVisible());
    UI->ToggleShortcutsViewer();
    App->RunFrames(3);
    const std::vector<FColor> WithShortcuts = Capture(*App, Size);
    KeepScreenshot("shortcuts.png", WithShortcuts, Size);
    EXPECT_TRUE(UI->IsShortcutsViewerVisible());
    EXPECT_GT(CountChangedPixels(Start, WithShortcuts), 5000u) << "the shortcuts table is drawn";

    ASSERT_FALSE(UI->IsHistoryBrowserVisible());
    UI->ToggleHistoryBrowser();
    App->RunFrames(3);
    const std::vector<FColor> WithHistory = Capture(*App, Size);
    KeepScreenshot("history.png", WithHistory, Size);
    EXPECT_TRUE(UI->IsHistoryBrowserVisible());
    // Measured against the picture with the shortcuts, which are still open; against the first one
    // their pixels would count as the history panel's.
    EXPECT_GT(CountChangedPixels(WithShortcuts, WithHistory), 2000u) << "the history panel is drawn";

    App->Shutdown();
}

TEST_F(FWindowInterfaceTest, AClickOnThePalettesFirstButtonStartsItsToolWithTheAcceptCancelBar)
{
    FXvfbDisplay Display;
    if (!Display.Start())
    {
        GTEST_SKIP() << "No Xvfb binary or display";
    }
    const std::filesystem::path Mesh = Root / "triangle.obj";
    // The stream is a temporary, so the file is written and closed at the end of this statement,
    // before the application can read it. Faces in this format count vertices from 1.
    std::ofstream(Mesh) << "v 0 0 0\nv 100 0 0\nv 0 100 0\nf 1 2 3\n";

    std::unique_ptr<FEngineApplication> App = StartApplication();
    ASSERT_NE(App, nullptr);
    auto Dialog = std::make_shared<FOneFileDialog>(FString(Mesh.string()));
    // Has to be in place before the click, because the tool asks for its file when it starts. The
    // test keeps its own pointer to read OpenCalls afterwards.
    PushPlatformAPI(Dialog);
    App->RunFrames(10);

    FIntPoint Size;
    const std::vector<FColor> Before = Capture(*App, Size);
    ASSERT_EQ(Before.size(), size_t(Size.X) * size_t(Size.Y));
    SaveScreenshotPng(FString((Root / "interface.png").string()), Before, Size);
    // A column that crosses both the palette's tab and its first button; it has to move if the
    // palette's layout does.
    const int32 ButtonX = 60;
    const int32 ButtonY = FindPaletteButtonRow(Before, Size, ButtonX);
    // Also catches the -1 returned when the two blue runs were not found.
    ASSERT_GT(ButtonY, 0) << "the palette's tab and first button";

    URuntimeToolsFrameworkSubsystem* Tools = URuntimeToolsFrameworkSubsystem::GetInstance();
    ASSERT_NE(Tools, nullptr);
    // Shows that the tool found after the click was started by it.
    EXPECT_FALSE(Tools->HaveActiveTool());
    const FVector2D Button(ButtonX, ButtonY);
    // The cursor rests on the button for two frames before the press, and press and release get
    // frames of their own, so the interface sees a complete click.
    Send(EApplicationInputEventType::MouseMove, "", Button);
    App->RunFrames(2);
    Send(EApplicationInputEventType::MouseButtonDown, "LeftMouseButton", Button);
    App->RunFrames(1);
    Send(EApplicationInputEventType::MouseButtonUp, "LeftMouseButton", Button);
    App->RunFrames(5);

    ASSERT_TRUE(Tools->HaveActiveTool());
    EXPECT_NE(Cast<UZVAppImportMeshTool>(Tools->GetActiveTool()), nullptr) << "the first button is \"Import Mesh\"";
    // The tool got its file from a single question.
    EXPECT_EQ(Dialog->OpenCalls, 1);
    UZVToolUISubsystem* UI = UZVToolUISubsystem::GetInstance();
    ASSERT_TRUE(UI && UI->AcceptCancelPanel);
    EXPECT_EQ(UI->AcceptCancelPanel->CurrentState, uint8(UZVAcceptCancelPanel::EState::AcceptCancel));

    const std::vector<FColor> After = Capture(*App, Size);
    ASSERT_FALSE(After.empty());
    EXPECT_GT(CountChangedPixels(Before, After), 1000u) << "the tool's panels and the accept/cancel bar are drawn";

    // The tool is ended while its application and the replaced dialog are both still there; only
    // then is the dialog taken away.
    Tools->CancelOrCompleteActiveTool(true);
    PopPlatformAPI();
    App->Shutdown();
}
} // namespace
