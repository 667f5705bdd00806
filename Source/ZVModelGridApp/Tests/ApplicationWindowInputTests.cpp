// The application in a real window under Xvfb, driven by window input: an object drawn near each
// corner of the view is selected by a click on it (clicks use the camera that draws), and the tools'
// HUD is drawn beneath the interface, so an open menu covers it.

#include "ModelGridAppUserSettings.h"
#include "ToolsFrameworkDemoGameModeBase.h"
#include "ZVGameInstance.h"
#include "ZVGameViewportClient.h"
#include "ZVInterfaceFont.h"
#include "WindowTestApplication.h"
#include "XvfbDisplay.h"

#include "Application/ApplicationWindowHooks.h"
#include "Async/Async.h"
#include "Application/EngineApplication.h"
#include "Application/GlfwApplicationPlatform.h"
#include "Engine/Canvas.h"
#include "FrameworkUI/ZVInterfaceFrame.h"
#include "GameFramework/PlayerController.h"
#include "InteractiveToolBuilder.h"
#include "MeshScene/DynamicMeshSO.h"
#include "MeshScene/ZVSceneSubsystem.h"
#include "OpenGLRenderer.h"
#include "RuntimeToolsFramework/RuntimeToolsFrameworkSubsystem.h"
#include "RuntimeToolsFramework/ToolsContextActor.h"
#include "RuntimeToolsFramework/ZVToolManager.h"
#include "RuntimeToolsFramework/ZVViewportCaptureProvider.h"
#include "UObject/Reflection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

/** Covers a band of the view with a magenta HUD tile. */
class UWindowHUDTileTool : public UInteractiveTool
{
    // The class macros pair this body with the BEGIN_OBJECT_CLASS block below; both are needed
    // before NewObject and GetMutableDefault can be used on the type.
    OBJECT_BODY(UWindowHUDTileTool, UInteractiveTool)
    void DrawHUD(FCanvas* Canvas, IToolsContextRenderAPI*) override
    {
        // The tile starts at the view's origin and is far larger than a drop-down menu, so the
        // band below the menu bar is magenta before the menu opens. The colour is the one
        // IsMagenta looks for later.
        if (Canvas)
            Canvas->DrawTile(FVector2D(0, 0), FVector2D(4000, 600), FLinearColor(1, 0, 1, 1));
    }
};
class UWindowHUDTileToolBuilder : public UInteractiveToolBuilder
{
    OBJECT_BODY(UWindowHUDTileToolBuilder, UInteractiveToolBuilder)
    bool CanBuildTool(const FToolBuilderState&) const override { return true; }
    UInteractiveTool* BuildTool(const FToolBuilderState& State) const override
    {
        // The tool manager that asks for the tool becomes the outer of the new object.
        return NewObject<UWindowHUDTileTool>(State.ToolManager);
    }
};
BEGIN_OBJECT_CLASS(UWindowHUDTileTool, "ZVModelGridAppTests")
END_OBJECT_CLASS()
BEGIN_OBJECT_CLASS(UWindowHUDTileToolBuilder, "ZVModelGridAppTests")
END_OBJECT_CLASS()

namespace
{
// Runs one application per test. SetUp stops early on a skip or a failed assertion and TearDown
// still runs, so TearDown has to cope with members that are still null.
class FWindowInputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!Display.Start())
        {
            GTEST_SKIP() << "No Xvfb binary or display";
        }
        // Made before the application starts and released only after it has shut down, so the
        // folders exist for the whole run.
        Folders = std::make_unique<FWindowTestUserFolders>("input");
        Root = Folders->Root();
        App = StartWindowApplication();
        ASSERT_NE(App, nullptr);
        // The subsystems and the context actor are looked up only after a few frames have run.
        App->RunFrames(10);
        Tools = URuntimeToolsFrameworkSubsystem::GetInstance();
        Scene = UZVSceneSubsystem::GetInstance();
        ASSERT_TRUE(Tools && Scene && Tools->ContextActor);
    }
    void TearDown() override
    {
        if (App)
        {
            // The HUD test leaves its tool running, so it is ended here while the application is
            // still alive.
            if (Tools && Tools->HaveActiveTool())
                Tools->CancelOrCompleteActiveTool(true);
            App->Shutdown();
        }
        Folders.reset();
    }

    /** Delivers the event in the next frame, right after the window's own events, as if it came from
        the window: the interface, the hotkeys and the pawn all see it. */
    void Send(EApplicationInputEventType Type, const char* Key, FVector2D Pixel) { SendWindowInput(Type, Key, Pixel); }
    // The move comes first and gets two frames, so the interface knows what lies under the cursor
    // before the button goes down. Press and release fall in different frames, and the last three
    // frames let the effect of the click be drawn.
    void Click(FVector2D Pixel)
    {
        Send(EApplicationInputEventType::MouseMove, "", Pixel);
        App->RunFrames(2);
        Send(EApplicationInputEventType::MouseButtonDown, "LeftMouseButton", Pixel);
        App->RunFrames(1);
        Send(EApplicationInputEventType::MouseButtonUp, "LeftMouseButton", Pixel);
        App->RunFrames(3);
    }

    /** The whole viewport after the next frame, top row first. */
    std::vector<FColor> Capture()
    {
        std::vector<FColor> Result;
        IZVViewportCaptureProvider* Provider = IZVViewportCaptureProvider::GetCurrent();
        EXPECT_NE(Provider, nullptr);
        if (Provider)
        {
            // Only asks for the picture; the callback fills Result and Size during the RunFrames
            // call below. It refers to locals of this method, so the frame has to run before the
            // return. Without a delivered picture Result stays empty, which callers detect by
            // comparing its size.
            Provider->RequestViewportCapture(
                [&](std::vector<FColor> Pixels, const FIntRect& Rect, FIntPoint) {
                    Result = std::move(Pixels);
                    Size = Rect.Size();
                },
                FIntRect());
        }
        App->RunFrames(1);
        return Result;
    }
    // Rows are stored one after another: with a width of 1280, pixel (10, 2) is at index 2 * 1280
    // + 10 = 2570. Fractions are cut off. There is no range check, and Size comes from the latest
    // Capture, so callers compare the picture's size with it first.
    const FColor& At(const std::vector<FColor>& Pixels, FVector2D Pixel) const
    {
        return Pixels[size_t(Pixel.Y) * size_t(Size.X) + size_t(Pixel.X)];
    }

    /** Whether the interface wants the mouse with the cursor resting at Pixel. */
    bool IsUnderInterface(FVector2D Pixel)
    {
        // This really moves the cursor, and the answer is about the frames just run, so it holds
        // only until the next mouse event.
        Send(EApplicationInputEventType::MouseMove, "", Pixel);
        App->RunFrames(2);
        return IsInterfaceWantingInput();
    }

    // Declared first and therefore destroyed last: the display outlives the application and its
    // window.
    FXvfbDisplay Display;
    std::unique_ptr<FWindowTestUserFolders> Folders;
    std::filesystem::path Root;
    std::unique_ptr<FEngineApplication> App;
    URuntimeToolsFrameworkSubsystem* Tools = nullptr;
    UZVSceneSubsystem* Scene = nullptr;
    // Set by Capture alone; it has no useful value before the first one.
    FIntPoint Size;
};

/** A square of half-size HalfSide facing the camera, centred at Center. */
UDynamicMeshSO* AddFacingSquare(UZVSceneSubsystem& Scene, UWorld* World, const FTransform& Camera, const FVector& Center,
                                double HalfSide)
{
    // The camera looks along its X axis, so its Y and Z axes span the plane of the picture. The
    // corners are offsets from the square's centre.
    const FVector Right = Camera.GetRotation().GetAxisY() * HalfSide;
    const FVector Up = Camera.GetRotation().GetAxisZ() * HalfSide;
    UE::Geometry::FDynamicMesh3 Mesh;
    Mesh.AppendVertex(-Right - Up);
    Mesh.AppendVertex(Right - Up);
    Mesh.AppendVertex(Right + Up);
    Mesh.AppendVertex(-Right + Up);
    // Both triangles share the diagonal from 0 to 2 and wind the same way, so the whole square
    // faces one side.
    Mesh.AppendTriangle(0, 1, 2);
    Mesh.AppendTriangle(0, 2, 3);
    return Scene.CreateDynamicMeshSO([&](UDynamicMeshSO* Object) {
        Object->InitializeFromMesh(World, Mesh);
        // A translation is enough, because the corners already carry the camera's orientation.
        Object->SetTransform(FTransform(Center));
    });
}

TEST_F(FWindowInputTest, AClickOnAnObjectNearEachCornerOfTheViewSelectsIt)
{
    APlayerController* Player = App->GetWorld()->GetFirstPlayerController();
    ASSERT_TRUE(Player && Player->PlayerCameraManager);
    const double FOV = Player->PlayerCameraManager->GetFOVAngle();
    EXPECT_EQ(FOV, 45.0) << "the application draws at 45 degrees";
    // The picture without any square is the baseline for all four corners, and this call also sets
    // Size, which the loop needs.
    const std::vector<FColor> Empty = Capture();
    ASSERT_EQ(Empty.size(), size_t(Size.X) * size_t(Size.Y));

    const FTransform Camera = Tools->ContextActor->GetCameraTransform();
    // The angle spans the width of the view. Half of 45 degrees gives tan(22.5) = 0.414, so at
    // depth 1 the side edges lie 0.414 from the axis.
    const double TanHalf = std::tan(FOV * 0.5 * UE_DOUBLE_PI / 180.0);
    const FVector2D Corners[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (const FVector2D& Corner : Corners)
    {
        // Numbers the corners 0 to 3: top left, top right, bottom left, bottom right.
        SCOPED_TRACE(Corner.X + 2 * Corner.Y);
        // The pixel nearest the corner, along the diagonal, that no interface window covers.
        FVector2D Pixel;
        bool bFound = false;
        // Moves inwards in steps of 20 pixels and stops short of the middle: in a view 720 high it
        // tries 60, 80 and so on up to 340. Pixel keeps the place that ended the search.
        for (double Inset = 60.0; Inset < 0.5 * Size.Y && !bFound; Inset += 20.0)
        {
            Pixel = FVector2D(Corner.X == 0 ? Inset : Size.X - 1 - Inset, Corner.Y == 0 ? Inset : Size.Y - 1 - Inset);
            bFound = !IsUnderInterface(Pixel);
        }
        ASSERT_TRUE(bFound);
        // Uses the pixel's centre, hence the half: column 60 of 1280 gives 2 * 60.5 / 1280 - 1 =
        // -0.905. The vertical value is flipped, as rows count downwards and the camera's Z axis
        // points up.
        const double NdcX = 2.0 * (Pixel.X + 0.5) / Size.X - 1.0;
        const double NdcY = 1.0 - 2.0 * (Pixel.Y + 0.5) / Size.Y;
        const FQuat Q = Camera.GetRotation();
        // Left unnormalised on purpose: its forward part is exactly 1, so a factor of 800 puts
        // each square at depth 800. The vertical part is scaled by height over width because the
        // field of view is horizontal.
        const FVector Direction = Q.GetAxisX() + Q.GetAxisY() * (NdcX * TanHalf) + Q.GetAxisZ() * (NdcY * TanHalf * Size.Y / Size.X);
        // At depth 800 half the view is 331 units wide, so in a view 1280 wide a half-side of 15
        // covers about 29 pixels. That is less than the smallest inset of 60, so the square stays
        // wholly in view.
        UDynamicMeshSO* Square =
            AddFacingSquare(*Scene, App->GetWorld(), Camera, Camera.GetLocation() + Direction * 800.0, 15.0);
        App->RunFrames(2);
        const std::vector<FColor> Drawn = Capture();
        ASSERT_EQ(Drawn.size(), Empty.size());
        const FColor Before = At(Empty, Pixel);
        const FColor After = At(Drawn, Pixel);
        EXPECT_TRUE(Before.R != After.R || Before.G != After.G || Before.B != After.B) << "the square is drawn there";

        Click(Pixel);

        // Squares from earlier corners remain in the scene, so the click must select this one and
        // also drop the one selected before.
        EXPECT_EQ(Scene->GetSelection(), std::vector<UZVSceneObject*>{Square});
    }
}

TEST_F(FWindowInputTest, AnOpenMenuCoversTheHUD)
{
    // The name given here is the one BeginToolByName looks up, so registration has to come first.
    Tools->GetToolManager()->RegisterToolTypeWithInfo(GetMutableDefault<UWindowHUDTileTool>(), "HUD Tile",
                                                      NewObject<UWindowHUDTileToolBuilder>(GetTransientPackage()));
    ASSERT_NE(Tools->BeginToolByName("HUD Tile"), nullptr);
    std::vector<FZVMenuItemRect> MenuItems;
    // From here the frames write the menu items they draw into this local vector.
    SetMainMenuItemRecorder(&MenuItems);
    App->RunFrames(3);
    const std::vector<FColor> Closed = Capture();
    ASSERT_EQ(Closed.size(), size_t(Size.X) * size_t(Size.Y));
    // Leaves some room around pure magenta (255, 0, 255); a grey such as (60, 60, 60) fails on
    // red.
    const auto IsMagenta = [](const FColor& Pixel) { return Pixel.R > 200 && Pixel.G < 60 && Pixel.B > 200; };

    const auto Found =
        std::find_if(MenuItems.begin(), MenuItems.end(), [](const FZVMenuItemRect& Item) { return Item.Label == "View"; });
    ASSERT_NE(Found, MenuItems.end());
    // A copy, because clearing MenuItems below invalidates the iterator.
    const FZVMenuItemRect View = *Found;
    const FVector2D ViewMenu((View.Min.x + View.Max.x) * 0.5, (View.Min.y + View.Max.y) * 0.5);
    MenuItems.clear();
    Click(ViewMenu);
    // Drops what was recorded while the menu was opening, so only the items of the captured frame
    // remain, at the places the picture shows.
    MenuItems.clear();
    const std::vector<FColor> Open = Capture();
    // The vector ends with this test, but the application lives on until TearDown.
    SetMainMenuItemRecorder(nullptr);
    ASSERT_EQ(Open.size(), Closed.size());

    // The menu's items lie below the bar; where the HUD showed before, the menu shows now.
    size_t Covered = 0;
    size_t StillMagenta = 0;
    for (const FZVMenuItemRect& Item : MenuItems)
    {
        // Entries of the bar itself do not start below the View label's bottom edge and are left
        // out.
        if (Item.Min.y <= View.Max.y)
            continue;
        // Keeps off the item's edges: a range from 20.4 to 40.6 is read from row 21 to row 38.
        for (int32 Y = int32(Item.Min.y) + 1; Y < int32(Item.Max.y) - 1; ++Y)
            for (int32 X = int32(Item.Min.x) + 1; X < int32(Item.Max.x) - 1; ++X)
            {
                const FVector2D Pixel(X, Y);
                // The bounds are tested before At, which does not check them. Pixels that were not
                // magenta with the menu closed prove nothing and are not counted.
                if (X < 0 || Y < 0 || X >= Size.X || Y >= Size.Y || !IsMagenta(At(Closed, Pixel)))
                    continue;
                ++Covered;
                StillMagenta += IsMagenta(At(Open, Pixel)) ? 1 : 0;
            }
    }
    // Without this lower bound the next check would also pass if no pixel had been compared.
    EXPECT_GT(Covered, 500u) << "the HUD showed where the menu opens";
    EXPECT_EQ(StillMagenta, 0u) << "the open menu is drawn over the HUD";
}
} // namespace
