/*
 * Pins down when a world's draw callbacks run: inside a begun ImGui frame, with that world's
 * context current, and for no other world. The tests add callbacks through the module, draw frames
 * and compare what the callbacks recorded. They also change the callback list while it is running
 * and try to start a frame within a frame.
 */
#include "ImGuiTestWorld.h"

#include <vector>

using FImGuiDrawCallbacks = FImGuiTestWorld;

TEST_F(FImGuiDrawCallbacks, RunInsideABegunFrameOfTheWorldsContextAndRestoreTheCurrentContext)
{
    // With a foreign context current beforehand, the test can tell a restored context from one
    // that was merely cleared or left on the world's own.
    ImGuiContext* Outside = ImGui::CreateContext();
    ImGui::SetCurrentContext(Outside);
    ImGuiContext* SeenContext = nullptr;
    bool bWindowDrawn = false;
    ImDrawData* DrawData = nullptr;
    for (int32 FrameIndex = 0; FrameIndex < 2; ++FrameIndex) // a new window shows from its second frame
    DrawData = Frame([&] {
        SeenContext = ImGui::GetCurrentContext();
        ImGui::SetNextWindowSize(ImVec2(100, 100));
        ImGui::Begin("Inside");
        ImGui::TextUnformatted("drawn");
        bWindowDrawn = !ImGui::GetCurrentWindow()->SkipItems;
        ImGui::End();
    });

    EXPECT_EQ(SeenContext, Context().GetContext());
    EXPECT_TRUE(bWindowDrawn);
    ASSERT_NE(DrawData, nullptr);
    EXPECT_GT(DrawData->TotalVtxCount, 0);
    EXPECT_EQ(ImGui::GetCurrentContext(), Outside);
    EXPECT_EQ(Context().GetIO().IniFilename, nullptr);
    ImGui::DestroyContext(Outside);
}

TEST_F(FImGuiDrawCallbacks, AddingAndRemovingDuringTheEventTakesEffectSafely)
{
    std::vector<char> Calls;
    FImGuiDelegateHandle Later;
    FImGuiDelegateHandle Victim;
    FImGuiDelegateHandle Self;
    // Self is captured by reference and read only when the event runs, by which time the
    // assignment has filled it in.
    Self = Module->AddWorldDrawCallback(World, FImGuiDrawDelegate::CreateLambda([&] {
        Calls.push_back('S');
        // Removing itself also keeps this callback from adding another 'L' callback in each later
        // frame.
        Module->RemoveWorldDrawCallback(Self);
        Module->RemoveWorldDrawCallback(Victim);
        Later = Module->AddWorldDrawCallback(World, FImGuiDrawDelegate::CreateLambda([&] { Calls.push_back('L'); }));
    }));
    Victim = Module->AddWorldDrawCallback(World, FImGuiDrawDelegate::CreateLambda([&] { Calls.push_back('V'); }));

    Frame();
    EXPECT_EQ(Calls, std::vector<char>({'S'})) << "a removed callback must not run, an added one waits a frame";
    Frame();
    EXPECT_EQ(Calls, std::vector<char>({'S', 'L'}));
    Module->RemoveWorldDrawCallback(Later);
    // Removing the same handle twice must do no harm; the call count then stays at 2.
    Module->RemoveWorldDrawCallback(Later);
    Frame();
    EXPECT_EQ(Calls.size(), 2u);
}

TEST_F(FImGuiDrawCallbacks, BelongToTheirWorldOnly)
{
    TObjectPtr<UWorld> Other = UWorld::CreateWorld("OtherImGuiWorld");
    int32 OtherCalls = 0;
    Module->AddWorldDrawCallback(Other, FImGuiDrawDelegate::CreateLambda([&] { ++OtherCalls; }));
    Frame();
    EXPECT_EQ(OtherCalls, 0);
    Module->DrawWorldFrame(Other, FVector2D(100, 100), 0.0f);
    EXPECT_EQ(OtherCalls, 1);
    EXPECT_NE(Module->GetContextManager().FindWorldContext(Other), &Context());

    Other->MarkAsGarbage();
    Other = nullptr;
    CollectGarbage();
    EXPECT_EQ(FImGuiDelegates::FindWorldDrawEvent(Other), nullptr);
}

TEST_F(FImGuiDrawCallbacks, AFrameOfTheSameWorldCannotBeginInsideItsOwnCallback)
{
    // The start value is deliberately not null, so a null afterwards proves that the inner call
    // ran and was refused.
    ImDrawData* Nested = reinterpret_cast<ImDrawData*>(1);
    ImDrawData* Outer = Frame([&] { Nested = Module->DrawWorldFrame(World, FVector2D(10, 10), 0.0f); });
    EXPECT_EQ(Nested, nullptr);
    EXPECT_NE(Outer, nullptr);
    EXPECT_EQ(Module->DrawWorldFrame(nullptr, FVector2D(10, 10), 0.0f), nullptr);
}
