// The tool messages in a real window under Xvfb, over the tools' lifetimes. What a tool says while it
// runs leaves the strip under the menu bar when the user accepts it, cancels it with Escape or starts
// another tool; a message of the application posted meanwhile stays. A tool that ends itself keeps
// its reason on screen, not its instructions: an unattended import of a broken file says why it read
// nothing. The
// captures are kept in Screenshots/.

#include "ToolWindowTest.h"

#include "Application/EngineApplication.h"
#include "FrameworkUI/ZVToolMessages.h"
#include "Generators/GridBoxMeshGenerator.h"
#include "ImGuiModule.h"
#include "MeshScene/DynamicMeshSO.h"

#include "imgui.h"
#include "imgui_internal.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

namespace
{
class FToolMessagesWindowTest : public FToolWindowTest
{
protected:
    FToolMessagesWindowTest() : FToolWindowTest("toolmessages", 5) {}
    void SetUp() override
    {
        FToolWindowTest::SetUp();
        if (!IsStarted())
            return;
        FZVToolMessages::Get().Clear();
    }

    /** A small box in the middle of the view, selected: the band under the menu bar stays clear. */
    void AddSelectedBox()
    {
        UE::Geometry::FGridBoxMeshGenerator Box;
        Box.Box = UE::Geometry::FOrientedBox3d(FVector3d(0, 0, 0), FVector3d(5, 5, 5));
        const UE::Geometry::FDynamicMesh3 Mesh(&Box.Generate());
        UDynamicMeshSO* Object = Scene->CreateDynamicMeshSO([&](UDynamicMeshSO* Created) { Created->InitializeFromMesh(App->GetWorld(), Mesh); });
        Scene->SetSelected(Object, false, true);
        App->RunFrames(2);
    }
    /** The message strip's rectangle in the last frame; empty when it was not drawn. */
    FIntRect StripRect() const
    {
        ImGuiContext& Interface = *FImGuiModule::Get().GetContextManager().FindWorldContext(App->GetWorld())->GetContext();
        for (const ImGuiWindow* Window : Interface.Windows)
            if (std::string(Window->Name) == FZVToolMessages::WindowName && Window->Active)
                return FIntRect(int32(Window->Pos.x), int32(Window->Pos.y), int32(Window->Pos.x + Window->Size.x),
                                int32(Window->Pos.y + Window->Size.y));
        return FIntRect(0, 0, 0, 0);
    }
    /** Pixels inside Rect that differ plainly between A and B. */
    int32 ChangedPixels(const std::vector<FColor>& A, const std::vector<FColor>& B, const FIntRect& Rect) const
    {
        int32 Changed = 0;
        for (int32 Y = std::max(0, Rect.Min.Y); Y < std::min(CaptureSize.Y, Rect.Max.Y); ++Y)
            for (int32 X = std::max(0, Rect.Min.X); X < std::min(CaptureSize.X, Rect.Max.X); ++X)
            {
                const size_t At = size_t(Y) * size_t(CaptureSize.X) + size_t(X);
                Changed += std::abs(int(A[At].R) - int(B[At].R)) + std::abs(int(A[At].G) - int(B[At].G)) +
                                       std::abs(int(A[At].B) - int(B[At].B)) > 24
                               ? 1
                               : 0;
            }
        return Changed;
    }
    static bool IsShown(const std::string& Words)
    {
        for (const FZVToolMessage& Message : FZVToolMessages::Get().GetMessages())
            if (Message.Text.find(Words) != std::string::npos)
                return true;
        return false;
    }
    void PressKey(const char* Key)
    {
        for (const EApplicationInputEventType Type : {EApplicationInputEventType::KeyDown, EApplicationInputEventType::KeyUp})
        {
            SendWindowInput(Type, Key, FVector2D(600, 400));
            App->RunFrames(2);
        }
    }
};
} // namespace

TEST_F(FToolMessagesWindowTest, WhatAToolSaidLeavesTheScreenWhenTheUserEndsIt)
{
    struct FCase
    {
        const char* Name;
        std::function<void()> End;
    };
    const FCase Cases[] = {
        {"accept", [this] { EXPECT_TRUE(Tools->AcceptActiveTool()); }},
        {"escape", [this] { PressKey("Escape"); }},
        {"another_tool", [this] { EXPECT_NE(Tools->BeginToolByName("Remesh"), nullptr); }},
    };
    AddSelectedBox();
    const std::vector<FColor> Background = Capture("toolmessages_background.png");
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        ASSERT_NE(Tools->BeginToolByName("AutoRepair"), nullptr);
        const std::vector<FColor> Started = Capture((std::string("toolmessages_started_") + Case.Name + ".png").c_str());
        const FIntRect Strip = StripRect();
        ASSERT_GT(Strip.Width(), 0) << "the tool's help is on screen";
        EXPECT_GT(ChangedPixels(Started, Background, Strip), 200);
        EXPECT_TRUE(IsShown("the built-in repair ran"));

        Case.End();
        const std::vector<FColor> Ended = Capture((std::string("toolmessages_ended_") + Case.Name + ".png").c_str());
        EXPECT_FALSE(IsShown("the built-in repair ran"));
        EXPECT_EQ(StripRect().Width(), 0) << "no message strip";
        // The strip's text, inset from its edges, where a new tool's panel may begin.
        const FIntRect Text(Strip.Min.X + 16, Strip.Min.Y, Strip.Max.X - 16, Strip.Max.Y);
        EXPECT_LT(ChangedPixels(Ended, Background, Text), 20) << "the strip's place is background again";
        if (Tools->HaveActiveTool())
            Tools->CancelOrCompleteActiveTool(true);
        App->RunFrames(2);
    }
}

TEST_F(FToolMessagesWindowTest, TheApplicationsMessagesAndTheReasonAToolEndedItselfStay)
{
    AddSelectedBox();
    ASSERT_NE(Tools->BeginToolByName("AutoRepair"), nullptr);
    App->RunFrames(2);
    FZVToolMessages::Get().Post(FText::FromString("The scene was saved"), EToolMessageLevel::UserNotification);
    PressKey("Escape");
    App->RunFrames(2);
    EXPECT_FALSE(Tools->HaveActiveTool());
    EXPECT_TRUE(IsShown("The scene was saved"));
    EXPECT_FALSE(IsShown("the built-in repair ran"));

    const std::filesystem::path Broken = Folders->Root() / "broken.obj";
    std::ofstream(Broken, std::ios::binary) << "v 0 0 0\nv 1 0 0\nl 1 2\n";
    Scene->ImportMeshFile(FString(Broken.string()), false);
    for (int32 Frame = 0; Frame < 600 && Tools->HaveActiveTool(); ++Frame)
        App->RunFrames(1);
    ASSERT_FALSE(Tools->HaveActiveTool()) << "the unattended import ended itself";
    Capture("toolmessages_broken_import.png");
    EXPECT_TRUE(IsShown("broken.obj")) << "the reason stays on screen";
    EXPECT_FALSE(IsShown("Click the Select File button")) << "the tool's instructions do not";
    EXPECT_GT(StripRect().Width(), 0);
}
