// The scene's message box in the real window under Xvfb: with unsaved work, New Scene puts up the
// modal popup over the dimmed picture, and a click on one of its buttons (made from outside, through
// the X server, as a user's would be) answers it: Cancel keeps the scene, OK clears it; the same from
// the File menu, where the question comes in the middle of the interface's frame.

#include "ModelGridAppUserSettings.h"
#include "ToolsFrameworkDemoGameModeBase.h"
#include "XTestClient.h"
#include "WindowTestApplication.h"
#include "XvfbDisplay.h"
#include "ZVGameInstance.h"
#include "ZVGameViewportClient.h"

#include "Application/ApplicationWindowHooks.h"
#include "Application/EngineApplication.h"
#include "FrameworkUI/ZVInterfaceFrame.h"
#include "Application/GlfwApplicationPlatform.h"
#include "MeshScene/DynamicMeshSO.h"
#include "MeshScene/SceneFileOperations.h"
#include "MeshScene/SceneMessageBoxWindow.h"
#include "MeshScene/ZVSceneSubsystem.h"
#include "OpenGLRenderer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>

namespace
{
int32 ColorDistance(const FColor& A, const FColor& B)
{
    // Sums the differences of the three channels, from 0 to 765: (200, 100, 50) and (190, 120, 50)
    // are 30 apart. Alpha is left out.
    return std::abs(int32(A.R) - int32(B.R)) + std::abs(int32(A.G) - int32(B.G)) + std::abs(int32(A.B) - int32(B.B));
}

/** What the user's side saw of the popup. */
struct FSeenPopup
{
    // Stays false when the popup never came; the two colours mean something only when it is true.
    bool bAppeared = false;
    FColor ButtonPixel;
    FColor CornerPixel;
};

class FWindowMessageBoxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The order matters: the client can connect only once the display is running.
        if (!Display.Start() || !User.Open())
        {
            GTEST_SKIP() << "No Xvfb, X libraries or XTEST";
        }
        Folders = std::make_unique<FWindowTestUserFolders>("msgbox");
        Root = Folders->Root();
        // Also yields the window's id, which the outside client needs to read pixels and to click.
        App = StartWindowApplication(&Window, false);
        ASSERT_NE(App, nullptr);
        App->RunFrames(10);
    }
    void TearDown() override
    {
        if (App) App->Shutdown();
        // Destroyed here, before the folders it was started with go away.
        App.reset();
        Folders.reset();
    }

    /** Unsaved work: one object, added with its undo record. */
    void AddObject(UZVSceneSubsystem& Scene)
    {
        UE::Geometry::FDynamicMesh3 Mesh;
        const int32 A = Mesh.AppendVertex(FVector3d(0, 0, 0));
        const int32 B = Mesh.AppendVertex(FVector3d(0, 100, 0));
        Mesh.AppendTriangle(A, B, Mesh.AppendVertex(FVector3d(0, 0, 100)));
        UWorld* World = App->GetWorld();
        // The mesh is moved into the object, so the callback can use it only once.
        Scene.CreateDynamicMeshSO([&](UDynamicMeshSO* Object) { Object->InitializeFromMovedMesh(World, std::move(Mesh)); });
    }

    /** Waits for the popup, looks at it and clicks its button ButtonIndex; Escape when it never came. */
    void AnswerFromOutside(int32 ButtonIndex, FSeenPopup& Seen)
    {
        const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        std::vector<FIntRect> Buttons;
        // Runs on a second thread, as the main one is held inside the question. A list longer than
        // ButtonIndex means that this button has been drawn: for index 1 it waits for two
        // rectangles.
        while ((Buttons = GetSceneMessageBoxButtonRects()).size() <= size_t(ButtonIndex) && std::chrono::steady_clock::now() < Deadline)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (Buttons.size() <= size_t(ButtonIndex))
        {
            // Gives the main thread an answer in case a popup is up after all, so that the test
            // can go on to its join and report the failure.
            User.PressEscape();
            return;
        }
        // A few frames later the popup has its size and place.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // Read again because the first rectangles may come from a frame in which the popup was not
        // yet laid out.
        Buttons = GetSceneMessageBoxButtonRects();
        if (Buttons.size() <= size_t(ButtonIndex))
        {
            User.PressEscape();
            return;
        }
        const FIntRect& Button = Buttons[size_t(ButtonIndex)];
        const FIntPoint Center((Button.Min.X + Button.Max.X) / 2, (Button.Min.Y + Button.Max.Y) / 2);
        Seen.bAppeared = true;
        // Both pixels are read before the click, since the click closes the popup and ends the
        // dimming.
        Seen.ButtonPixel = User.ReadPixel(Window, Center);
        Seen.CornerPixel = User.ReadPixel(Window, CornerPixel);
        User.Click(Window, Center);
    }

    /** A click through the engine's input, between frames. */
    void ClickInside(const FZVMenuItemRect& Item)
    {
        const FVector2D Pixel((Item.Min.x + Item.Max.x) * 0.5, (Item.Min.y + Item.Max.y) * 0.5);
        for (const EApplicationInputEventType Type : {EApplicationInputEventType::MouseMove, EApplicationInputEventType::MouseButtonDown,
                                                      EApplicationInputEventType::MouseButtonUp})
        {
            FApplicationInputEvent Event;
            Event.Type = Type;
            // A move has no key; press and release carry the button's name.
            Event.Key = Type == EApplicationInputEventType::MouseMove ? FName() : FName("LeftMouseButton");
            Event.CursorPosition = Pixel;
            FApplicationWindowHooks& Hooks = FApplicationWindowHooks::Get();
            Hooks.GetInputState().ApplyEvent(Event, Hooks.PreprocessInput(Event));
            // Each event gets its own frames. When the click lands on New Scene, one of these
            // calls returns only after the popup has been answered.
            App->RunFrames(2);
        }
    }

    static std::optional<FZVMenuItemRect> FindItem(const std::vector<FZVMenuItemRect>& Items, const char* Label)
    {
        for (const FZVMenuItemRect& Item : Items)
        {
            // Returns a copy of the first match, so the result stays usable after the list is
            // cleared.
            if (Item.Label == Label) return Item;
        }
        return std::nullopt;
    }

    // The display comes first, so it is destroyed after the client and the application that use
    // it.
    FXvfbDisplay Display;
    FXTestClient User;
    std::unique_ptr<FWindowTestUserFolders> Folders;
    std::filesystem::path Root;
    std::unique_ptr<FEngineApplication> App;
    uint64 Window = 0;
    // Has to lie on the picture and outside the popup, since the test reads the dimming from it.
    const FIntPoint CornerPixel = FIntPoint(640, 700);
};
} // namespace

TEST_F(FWindowMessageBoxTest, NewSceneAsksInAModalPopupAndTheClickedButtonAnswers)
{
    UZVSceneSubsystem* Scene = UZVSceneSubsystem::GetInstance();
    ASSERT_NE(Scene, nullptr);
    AddObject(*Scene);
    // The question depends on unsaved work, so this is checked before waiting for a popup.
    ASSERT_TRUE(Scene->IsSceneModified());
    App->RunFrames(3);

    struct FCase
    {
        const char* Button;
        // Position in the list of button rectangles: OK is 0 and Cancel is 1.
        int32 Index;
        bool bCleared;
    };
    // Cancel goes first because it leaves the unsaved object for the second round; after OK there
    // would be nothing to ask about.
    for (const FCase& Case : {FCase{"Cancel", 1, false}, FCase{"OK", 0, true}})
    {
        SCOPED_TRACE(Case.Button);
        const FColor CornerBefore = User.ReadPixel(Window, CornerPixel);
        const int64 FramesBefore = App->GetFrameNumber();
        FSeenPopup Seen;
        // Started before NewScene, which does not return until somebody answers. The thread writes
        // to Seen, so Seen is read only after the join.
        std::thread Outside([&] { AnswerFromOutside(Case.Index, Seen); });
        const bool bCleared = FZVSceneFileOperations::NewScene(*Scene, false);
        Outside.join();

        ASSERT_TRUE(Seen.bAppeared) << "the popup's buttons were drawn";
        EXPECT_EQ(bCleared, Case.bCleared);
        EXPECT_EQ(Scene->GetNumObjects(), Case.bCleared ? 0 : 1);
        // The popup is drawn without counting frames of the application, so the number stands
        // still during the question.
        EXPECT_EQ(App->GetFrameNumber(), FramesBefore) << "the application's frames wait for the answer";
        EXPECT_GT(ColorDistance(Seen.ButtonPixel, CornerBefore), 40) << "the button is on the screen";
        // Compares brightness as the sum of the channels: a pixel of (100, 110, 120) has 330 and
        // any darkening lowers it.
        EXPECT_LT(int32(Seen.CornerPixel.R) + Seen.CornerPixel.G + Seen.CornerPixel.B,
                  int32(CornerBefore.R) + CornerBefore.G + CornerBefore.B)
            << "the picture behind is dimmed";
        // Lets ordinary frames run again, after which no button rectangles may be left over for
        // the next round.
        App->RunFrames(3);
        EXPECT_TRUE(GetSceneMessageBoxButtonRects().empty());
    }
}

TEST_F(FWindowMessageBoxTest, NewSceneFromTheFileMenuAsksInTheMiddleOfTheInterfacesFrame)
{
    UZVSceneSubsystem* Scene = UZVSceneSubsystem::GetInstance();
    ASSERT_NE(Scene, nullptr);
    AddObject(*Scene);
    std::vector<FZVMenuItemRect> MenuItems;
    SetMainMenuItemRecorder(&MenuItems);
    App->RunFrames(3);
    // Kept as a copy, as the same place is clicked again at the end of the test.
    const std::optional<FZVMenuItemRect> File = FindItem(MenuItems, "File");
    ASSERT_TRUE(File);
    ClickInside(*File);
    // Leaves only items drawn while the File menu is open.
    MenuItems.clear();
    App->RunFrames(2);
    const std::optional<FZVMenuItemRect> NewScene = FindItem(MenuItems, "New Scene");
    // Turned off before the assertion, so a missing item does not leave the recorder pointing at a
    // vector that is gone.
    SetMainMenuItemRecorder(nullptr);
    ASSERT_TRUE(NewScene);

    FSeenPopup Seen;
    // Has to be waiting already, because the click below is held until OK is pressed.
    std::thread Outside([&] { AnswerFromOutside(0, Seen); });
    ClickInside(*NewScene);
    Outside.join();
    EXPECT_TRUE(Seen.bAppeared);
    EXPECT_EQ(Scene->GetNumObjects(), 0) << "OK cleared the scene";
    EXPECT_FALSE(Scene->IsSceneModified());

    // The interface goes on: its menus open again.
    MenuItems.clear();
    SetMainMenuItemRecorder(&MenuItems);
    ClickInside(*File);
    // Finding the item again shows that the interrupted interface frame was finished properly and
    // later ones still take clicks.
    EXPECT_TRUE(FindItem(MenuItems, "New Scene"));
    SetMainMenuItemRecorder(nullptr);
}
