// The interface at the window sizes the application opens with, in a real window under Xvfb: every
// window lies inside the viewport, and one whose rows do not fit scrolls, under the mouse wheel, to
// its last row. The palette scrolls down to "ExportMesh", whose button then starts its tool, while
// the palette's tabs stay where they were; the shortcuts viewer and the settings panels of the tools
// with the longest panels reach their ends too. Screenshots are kept in Screenshots/.

#include "ToolWindowTest.h"

#include "Async/Async.h"
#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "FrameworkUI/ZVMenu.h"
#include "FrameworkUI/ZVToolUISubsystem.h"
#include "Generators/GridBoxMeshGenerator.h"
#include "ImGuiModule.h"
#include "MeshScene/DynamicMeshSO.h"
#include "QelmarkAppSubsystem.h"
#include "StampBrowser/QKStampBrowser.h"
#include "Tools/ZVAppExportMeshTool.h"
#include "Tools/ZVAppImportMeshTool.h"
#include "ZVPlatformSubsystem.h"

#include "imgui.h"
#include "imgui_internal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
/** Answers an open-file dialog with one file, and a save dialog with nothing. */
class FOneFileDialog : public IZVPlatformAPI
{
public:
    explicit FOneFileDialog(FString InFile) : File(std::move(InFile)) {}
    bool OpenFileDialog(const FString&, const FString&, const FString&, const FString&, std::vector<FString>& OutFiles,
                        int32&, uint32) override
    {
        // Replaces whatever the caller's list held, so exactly one file comes back; the filter
        // index is left as it was passed in.
        OutFiles = {File};
        return true;
    }
    bool SaveFileDialog(const FString&, const FString&, const FString&, const FString&, FString&) override { return false; }
    bool SelectFolderDialog(const FString&, const FString&, FString&) override { return false; }
    FString File;
};

/** A box with a UV layer, so the texture tools accept it. */
UE::Geometry::FDynamicMesh3 MakeBox()
{
    // The box's extents are half sides, so 30 makes a cube 60 wide centred on the origin.
    UE::Geometry::FGridBoxMeshGenerator Box;
    Box.Box = UE::Geometry::FOrientedBox3d(FVector3d(0, 0, 0), FVector3d(30, 30, 30));
    Box.EdgeVertices = UE::Geometry::FIndex3i(2, 2, 2);
    return UE::Geometry::FDynamicMesh3(&Box.Generate());
}

// Blue has to beat red by more than 40 as well as exceed 80, which rules out greys and white
// however bright: (60, 100, 150) passes, (200, 200, 200) does not. Green is not looked at.
bool IsButtonBlue(const FColor& Pixel) { return Pixel.B > Pixel.R + 40 && Pixel.B > 80; }

class FInterfaceLayoutWindowTest : public FToolWindowTest, public ::testing::WithParamInterface<FIntPoint>
{
protected:
    FInterfaceLayoutWindowTest() : FToolWindowTest("layout") {}

    void SetUp() override
    {
        FToolWindowTest::SetUp();
        // Returning here leaves Dialog null, which is how TearDown knows that no platform API was
        // pushed.
        if (!IsStarted())
            return;
        Dialog = std::make_shared<FOneFileDialog>(FString((Folders->Root() / "triangle.obj").string()));
        // The temporary stream is closed at the end of this statement, so the one-triangle file is
        // complete on disk before a tool can open it.
        std::ofstream(*Dialog->File) << "v 0 0 0\nv 100 0 0\nv 0 100 0\nf 1 2 3\n";
        PushPlatformAPI(Dialog);
        // The pixel positions and width shares in the tests count on the exact size, so a window
        // that ends up with another one stops the test here. Dialog is already pushed by then, and
        // TearDown still pops it.
        ASSERT_EQ(ResizeWindow(GetParam()), GetParam());
        App->RunFrames(5);
    }
    void TearDown() override
    {
        if (Dialog)
            PopPlatformAPI();
        FToolWindowTest::TearDown();
    }

    ImGuiContext& Interface()
    {
        FImGuiWorldContext* Context = FImGuiModule::Get().GetContextManager().FindWorldContext(App->GetWorld());
        return *Context->GetContext();
    }
    /** The top-level windows the last frame drew (the modal scrim and the menu bar aside). */
    std::vector<ImGuiWindow*> ShownWindows()
    {
        std::vector<ImGuiWindow*> Shown;
        for (ImGuiWindow* Window : Interface().Windows)
        {
            const bool bTopLevel = (Window->Flags & (ImGuiWindowFlags_ChildWindow | ImGuiWindowFlags_Tooltip |
                                                     ImGuiWindowFlags_Popup | ImGuiWindowFlags_ChildMenu)) == 0;
            // The context's list also keeps windows that were drawn earlier and are now closed;
            // Active leaves those out, and Hidden drops windows that ImGui is still measuring
            // before it first shows them.
            if (Window->Active && !Window->Hidden && bTopLevel && std::string(Window->Name) != "##ZVModalScrim" &&
                std::string(Window->Name) != "##MainMenuBar")
                Shown.push_back(Window);
        }
        return Shown;
    }
    // Compares the whole name. The null result is also used as proof that a dialog has closed.
    ImGuiWindow* FindShownWindow(const char* Name)
    {
        for (ImGuiWindow* Window : ShownWindows())
            if (std::string(Window->Name) == Name)
                return Window;
        return nullptr;
    }
    /** The window under Pixel, as the interface sees it with the mouse there. */
    ImGuiWindow* WindowAt(FVector2D Pixel)
    {
        SendWindowInput(EApplicationInputEventType::MouseMove, "", Pixel);
        App->RunFrames(2);
        // The hovered window may be a child region inside a panel, so its root is returned: that
        // is the window whose position and scroll the tests read.
        ImGuiWindow* Hovered = Interface().HoveredWindow;
        return Hovered ? Hovered->RootWindow : nullptr;
    }
    // Allows half a pixel on each side for fractional positions. Call it after the frames that lay
    // the windows out, since it reads the positions of the last frame.
    void ExpectEveryWindowInside(const char* When)
    {
        const ImVec2 Display = Interface().IO.DisplaySize;
        for (const ImGuiWindow* Window : ShownWindows())
        {
            EXPECT_GE(Window->Pos.x, -0.5f) << When << ": " << Window->Name;
            EXPECT_GE(Window->Pos.y, -0.5f) << When << ": " << Window->Name;
            EXPECT_LE(Window->Pos.x + Window->Size.x, Display.x + 0.5f) << When << ": " << Window->Name;
            EXPECT_LE(Window->Pos.y + Window->Size.y, Display.y + 0.5f) << When << ": " << Window->Name;
        }
    }
    void Wheel(FVector2D Pixel, float Steps)
    {
        FApplicationInputEvent Event;
        Event.Type = EApplicationInputEventType::MouseWheel;
        Event.CursorPosition = Pixel;
        Event.WheelDelta = Steps;
        Event.bFocused = true;
        // The event is applied as a game-thread task, captured by value so that it doesn't depend
        // on this call's locals. The frames run afterwards let the interface take it in.
        AsyncTask(ENamedThreads::GameThread, [Event] {
            FApplicationWindowHooks& Hooks = FApplicationWindowHooks::Get();
            Hooks.GetInputState().ApplyEvent(Event, Hooks.PreprocessInput(Event));
        });
        App->RunFrames(2);
    }
    /** Turns the wheel over Window until it scrolls no further; true when that is its last row. */
    bool ScrollToEnd(ImGuiWindow* Window)
    {
        const FVector2D Middle(Window->Pos.x + Window->Size.x * 0.5f, Window->Pos.y + Window->Size.y * 0.5f);
        SendWindowInput(EApplicationInputEventType::MouseMove, "", Middle);
        App->RunFrames(2);
        float Last = -1.0f;
        // Stops once a turn leaves the scroll unchanged. Last starts at -1, which no scroll
        // position equals, so the wheel turns at least once. If a turn moved 100 and ScrollMax
        // were 250, the positions would run 0, 100, 200, 250, 250. A window whose rows all fit has
        // ScrollMax 0 and also gives true, so tests that need real scrolling check ScrollMax
        // themselves.
        while (Window->Scroll.y != Last)
        {
            Last = Window->Scroll.y;
            Wheel(Middle, -3.0f);
        }
        return Window->Scroll.y >= Window->ScrollMax.y;
    }
    void Click(FVector2D Pixel)
    {
        // The mouse moves first and gets two frames, so the widget is hovered before the press.
        // Press and release fall in different frames, so the interface sees the button held and
        // then let go.
        SendWindowInput(EApplicationInputEventType::MouseMove, "", Pixel);
        App->RunFrames(2);
        SendWindowInput(EApplicationInputEventType::MouseButtonDown, "LeftMouseButton", Pixel);
        App->RunFrames(1);
        SendWindowInput(EApplicationInputEventType::MouseButtonUp, "LeftMouseButton", Pixel);
        App->RunFrames(3);
    }
    UDynamicMeshSO* AddSelectedBox()
    {
        const UE::Geometry::FDynamicMesh3 Mesh = MakeBox();
        UDynamicMeshSO* Object = Scene->CreateDynamicMeshSO([&](UDynamicMeshSO* Created) { Created->InitializeFromMesh(App->GetWorld(), Mesh); });
        Scene->SetSelected(Object, false, true);
        App->RunFrames(2);
        return Object;
    }
    // Goes into the screenshot names, so the runs at different window sizes don't overwrite each
    // other's files.
    std::string SizeName() const { return std::to_string(GetParam().X) + "x" + std::to_string(GetParam().Y); }

    std::shared_ptr<FOneFileDialog> Dialog;
};
} // namespace

TEST_P(FInterfaceLayoutWindowTest, ThePaletteScrollsToExportMeshWhichStartsWhileTheTabsStayPut)
{
    AddSelectedBox();
    ExpectEveryWindowInside("at start");
    // The palette is found by a point on it, at the left of the window, rather than by its name.
    ImGuiWindow* Palette = WindowAt(FVector2D(60, 300));
    ASSERT_NE(Palette, nullptr);
    const std::vector<FColor> Before = Capture(("palette_top_" + SizeName() + ".png").c_str());
    // Samples the tab row 8 pixels below the palette's top edge, at column 40. Pixels are stored
    // row by row: in a capture 1280 wide, row 40 and column 40 is index 40 * 1280 + 40 = 51240.
    const int32 TabY = int32(Palette->Pos.y) + 8;
    ASSERT_TRUE(IsButtonBlue(Before[size_t(TabY) * size_t(CaptureSize.X) + 40])) << "the selected tab, Model";

    ASSERT_TRUE(ScrollToEnd(Palette));
    EXPECT_GT(Palette->ScrollMax.y, 0.0f) << "the palette is taller than the room below it";
    const std::vector<FColor> Scrolled = Capture(("palette_end_" + SizeName() + ".png").c_str());
    EXPECT_TRUE(IsButtonBlue(Scrolled[size_t(TabY) * size_t(CaptureSize.X) + 40])) << "the tab stays at the top";

    // The last button of the column is ExportMesh's.
    const int32 X = int32(Palette->Pos.x + Palette->Size.x * 0.4f);
    int32 LastButtonY = -1;
    // Walks up from the palette's bottom edge to the first blue pixel, the lower edge of the
    // lowest button, then steps 4 further up to land inside it: blue at 590 gives a click at 586.
    // Stopping 20 below the tab sample keeps the tabs out of the search, and LastButtonY stays -1
    // when nothing is found.
    for (int32 Y = int32(Palette->Pos.y + Palette->Size.y) - 2; Y > TabY + 20 && LastButtonY < 0; --Y)
        if (IsButtonBlue(Scrolled[size_t(Y) * size_t(CaptureSize.X) + size_t(X)]))
            LastButtonY = Y - 4;
    ASSERT_GT(LastButtonY, 0);
    Click(FVector2D(X, LastButtonY));
    EXPECT_NE(Cast<UZVAppExportMeshesTool>(Tools->GetActiveTool()), nullptr) << "ExportMesh started";
    ExpectEveryWindowInside("with ExportMesh");
}

TEST_P(FInterfaceLayoutWindowTest, TheShortcutsViewerScrollsToItsLastRow)
{
    UZVToolUISubsystem::GetInstance()->ToggleShortcutsViewer();
    App->RunFrames(4);
    Capture(("shortcuts_" + SizeName() + ".png").c_str());
    ExpectEveryWindowInside("with the shortcuts");
    ImGuiWindow* Shortcuts = FindShownWindow("Shortcuts");
    ASSERT_NE(Shortcuts, nullptr);
    EXPECT_TRUE(ScrollToEnd(Shortcuts));
    // ScrollToEnd is also true for a window that fits, so this makes sure the viewer really had
    // rows out of sight.
    EXPECT_GT(Shortcuts->ScrollMax.y, 0.0f);
}

TEST_P(FInterfaceLayoutWindowTest, TheLongestToolPanelsScrollToTheirLastRows)
{
    AddSelectedBox();
    for (const char* ToolName : {"Import Mesh", "Fill Holes", "Texture Paint", "AI Project Edit"})
    {
        SCOPED_TRACE(ToolName);
        ASSERT_NE(Tools->BeginToolByName(ToolName), nullptr);
        App->RunFrames(6);
        Capture((std::string("panel_") + ToolName + "_" + SizeName() + ".png").c_str());
        ExpectEveryWindowInside(ToolName);
        ImGuiWindow* Settings = FindShownWindow("Tool Settings");
        ASSERT_NE(Settings, nullptr);
        EXPECT_TRUE(ScrollToEnd(Settings));
        // The cast is null for the other tools in the list, so the toggle is checked for the
        // import tool alone, while its panel is still scrolled to the end.
        if (auto* Import = Cast<UZVAppImportMeshTool>(Tools->GetActiveTool()))
        {
            // The last row is the overlays' "Normal Seams" toggle, at the left of the control column.
            const bool bBefore = Import->VisualizationOptions->bShowNormalSeams;
            Capture(("panel_import_end_" + SizeName() + ".png").c_str());
            // Works up from the panel's bottom edge: past the padding, half a line of text and 4
            // pixels more. With a bottom edge at 700, padding 8 and font size 26 that is 700 - 8 -
            // 13 - 4 = 675. It only hits the last row after ScrollToEnd.
            const float RowY = Settings->Pos.y + Settings->Size.y - Interface().Style.WindowPadding.y - Interface().FontSize * 0.5f - 4.0f;
            Click(FVector2D(Settings->Pos.x + Settings->Size.x * 0.6f, RowY));
            EXPECT_NE(Import->VisualizationOptions->bShowNormalSeams, bBefore) << "Normal Seams is reached";
        }
        // Ends the tool before the next name is started, so the "Tool Settings" window found in
        // the next pass belongs to the new tool.
        Tools->CancelOrCompleteActiveTool(true);
        App->RunFrames(3);
    }
}

TEST_P(FInterfaceLayoutWindowTest, TheDialogsOfTheQelmarkMenuTakeTheirShareOfTheViewportWidth)
{
    struct FCase
    {
        const char* Item;
        const char* Window;
        float Share;
    };
    const UZVMenu* Menu = UQelmarkAppSubsystem::Get()->GetAppMenu();
    ASSERT_NE(Menu, nullptr);
    // At 1280 wide the shares come to 640 and 512 pixels, at 1024 to 512 and 409.6; the tolerance
    // of 2 pixels below covers the rounding.
    for (const FCase& Case : {FCase{"Weights Manager...", "Weights Manager", 0.5f}, FCase{"API Keys...", "API Keys", 0.4f}})
    {
        SCOPED_TRACE(Case.Item);
        const auto Item = std::find_if(Menu->Items.begin(), Menu->Items.end(), [&](const FZVMenuItem& It) { return It.Label == Case.Item; });
        // Stops here when no label matches exactly, since the end iterator must not be
        // dereferenced.
        ASSERT_NE(Item, Menu->Items.end());
        Item->OnSelected();
        App->RunFrames(4);
        Capture((std::string("dialog_") + Case.Window + "_" + SizeName() + ".png").c_str());
        const ImGuiWindow* Window = FindShownWindow(Case.Window);
        ASSERT_NE(Window, nullptr);
        EXPECT_NEAR(Window->Size.x, Case.Share * float(GetParam().X), 2.0f);
        ExpectEveryWindowInside(Case.Window);
        // The same item toggles its dialog, so the second call closes it, which also clears the
        // viewport for the next case.
        Item->OnSelected();
        App->RunFrames(2);
        EXPECT_EQ(FindShownWindow(Case.Window), nullptr) << "the item closes it again";
    }
}

TEST_P(FInterfaceLayoutWindowTest, TheStampBrowsersVibePaneKeepsItsWindowOnTheScreen)
{
    UQKStampBrowser* Browser = UQelmarkAppSubsystem::Get()->GetStampBrowser();
    ASSERT_NE(Browser, nullptr);
    Browser->Open();
    Browser->bVibeMode = true;
    App->RunFrames(6);
    Capture(("stamps_vibe_" + SizeName() + ".png").c_str());
    ImGuiWindow* Stamps = FindShownWindow("Stamps");
    ASSERT_NE(Stamps, nullptr);
    ExpectEveryWindowInside("with the Vibe pane");
    // ScrollMax is not checked here, so a browser window that fits without scrolling passes as
    // well.
    EXPECT_TRUE(ScrollToEnd(Stamps));
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, FInterfaceLayoutWindowTest, ::testing::Values(FIntPoint(1280, 720), FIntPoint(1024, 600)),
                         [](const ::testing::TestParamInfo<FIntPoint>& Info) {
                             // Test name suffixes may hold only letters, digits and underscores,
                             // hence "1280x720" with a plain x between the numbers.
                             return std::to_string(Info.param.X) + "x" + std::to_string(Info.param.Y);
                         });
