// What the window says when something cannot be done, in the real application under Xvfb: a tool
// that cannot start on the selection, and the services that this machine lacks (the segmentation and
// image-generation libraries, as on any machine they were not installed on) each leave one line in
// the message strip below the menu bar, naming what is missing, inside the window.

#include "ToolWindowTest.h"

#include "FrameworkUI/ZVToolMessages.h"
#include "Generators/GridBoxMeshGenerator.h"
#include "ImGuiModule.h"
#include "MeshScene/DynamicMeshSO.h"
#include "MeshScene/ZVMaterial.h"
#include "QelmarkAppSubsystem.h"
#include "StampBrowser/QKStampBrowser.h"
#include "Tools/Common/QKServiceProblems.h"
#include "Tools/FeatureEraser/QKFeatureEraserTool.h"
#include "Tools/Segmentation/QKMeshSegmentTool.h"

#include "imgui.h"
#include "imgui_internal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>

namespace
{
/** A box of side 60 with a UV layer and a grey texture, so the texture tools accept it. */
UE::Geometry::FDynamicMesh3 MakeBox()
{
    UE::Geometry::FGridBoxMeshGenerator Box;
    Box.Box = UE::Geometry::FOrientedBox3d(FVector3d(0, 0, 0), FVector3d(30, 30, 30));
    // Eleven vertices per edge split each face into 10 by 10 quads with sides of 6, fine enough to
    // select a patch inside one face.
    Box.EdgeVertices = UE::Geometry::FIndex3i(11, 11, 11);
    return UE::Geometry::FDynamicMesh3(&Box.Generate());
}

// Both tests pass an action and the words it should produce to ExpectLineShown, which checks the
// message list first and then the drawn strip. The box helpers prepare the selection each tool
// needs to get as far as the failure being tested.
class FFailureLinesWindowTest : public FToolWindowTest
{
protected:
    FFailureLinesWindowTest() : FToolWindowTest("failurelines") {}

    UDynamicMeshSO* AddBox(bool bSelect)
    {
        const UE::Geometry::FDynamicMesh3 Mesh = MakeBox();
        UDynamicMeshSO* Object = Scene->CreateDynamicMeshSO([&](UDynamicMeshSO* Created) { Created->InitializeFromMesh(App->GetWorld(), Mesh); });
        if (bSelect)
            Scene->SetSelected(Object, false, true);
        App->RunFrames(2);
        return Object;
    }
    /** The object with the triangles in the middle of its -X face selected. */
    UDynamicMeshSO* AddBoxWithSelectedPatch()
    {
        // Added unselected, so that the material and the triangle selection are in place before
        // the object is selected at the end.
        UDynamicMeshSO* Object = AddBox(false);
        auto* Set = NewObject<UZVMaterialSet>(Object);
        auto* Material = NewObject<UZVMaterial>(Set);
        Material->BaseColorImage = FImage(64, 64, ERawImageFormat::BGRA8, EGammaSpace::sRGB);
        // Fills every byte, alpha included, which gives an even grey of 160 in all three colour
        // channels.
        std::fill(Material->BaseColorImage.RawData.begin(), Material->BaseColorImage.RawData.end(), uint8(160));
        Set->Materials.push_back(Material);
        Object->SetMaterialSet(Set);
        std::vector<int32> Patch;
        Object->ProcessMesh([&](const UE::Geometry::FDynamicMesh3& Mesh) {
            for (const int32 Triangle : Mesh.TriangleIndicesItr())
            {
                const FVector3d C = Mesh.GetTriCentroid(Triangle);
                // Centroids on the -X face lie at X = -30, while those of the neighbouring faces
                // come no nearer than -28, so -29 separates them. The limit of 12 falls on a quad
                // border and keeps the middle 4 by 4 quads, 32 triangles.
                if (C.X < -29.0 && std::abs(C.Y) < 12.0 && std::abs(C.Z) < 12.0)
                    Patch.push_back(Triangle);
            }
        });
        Object->EnableElementSelection();
        Object->ModifyTriangleSelectionFromList(Patch, false);
        Scene->SetSelected(Object, false, true);
        App->RunFrames(2);
        return Object;
    }

    /** After Trigger, the message strip shows a line containing Words, drawn inside the window. */
    void ExpectLineShown(const char* Name, const std::function<void()>& Trigger, const std::string& Words)
    {
        SCOPED_TRACE(Name);
        // Lines left by earlier steps go first, so a match can only come from Trigger or the
        // frames after it.
        FZVToolMessages::Get().Clear();
        Trigger();
        App->RunFrames(3);
        bool bFound = false;
        for (const FZVToolMessage& Message : FZVToolMessages::Get().GetMessages())
            bFound = bFound || Message.Text.find(Words) != std::string::npos;
        EXPECT_TRUE(bFound) << "no line with \"" << Words << "\"";
        const std::vector<FColor> Pixels = Capture((std::string("failure_") + Name + ".png").c_str());
        ImGuiContext& Interface = *FImGuiModule::Get().GetContextManager().FindWorldContext(App->GetWorld())->GetContext();
        const ImGuiWindow* Strip = nullptr;
        // ImGui keeps windows in this list after they stop being drawn, so the name alone could
        // match a stale strip; Active limits the match to one that is in use.
        for (const ImGuiWindow* Window : Interface.Windows)
            if (std::string(Window->Name) == FZVToolMessages::WindowName && Window->Active)
                Strip = Window;
        // A failed ASSERT returns from this helper only and the calling test goes on, but it does
        // keep the null pointer from being read below.
        ASSERT_NE(Strip, nullptr) << "the message strip is drawn";
        EXPECT_GE(Strip->Pos.x, 0.0f);
        EXPECT_LE(Strip->Pos.x + Strip->Size.x, float(CaptureSize.X));
        // The strip is on top: its text is drawn over whatever lies below it.
        size_t Bright = 0;
        // The right and bottom limits are also cut to the capture size, so a strip reaching past
        // those edges does not index beyond the pixels.
        for (int32 Y = int32(Strip->Pos.y); Y < int32(Strip->Pos.y + Strip->Size.y) && Y < CaptureSize.Y; ++Y)
            for (int32 X = int32(Strip->Pos.x); X < int32(Strip->Pos.x + Strip->Size.x) && X < CaptureSize.X; ++X)
            {
                const FColor& C = Pixels[size_t(Y) * size_t(CaptureSize.X) + size_t(X)];
                // Only the red channel is read: white or yellow text counts, pure blue would not.
                Bright += C.R > 180 ? 1 : 0;
            }
        EXPECT_GT(Bright, 100u) << "the line's text";
        FZVToolMessages::Get().Clear();
    }
};
} // namespace

TEST_F(FFailureLinesWindowTest, AToolThatCannotStartSaysWhatItNeeds)
{
    // This has to run before any box is added, while nothing is selected. The trigger also checks
    // that the tool is refused, so both the refusal and its reason are tested.
    ExpectLineShown("texture_paint_without_selection", [this] { EXPECT_EQ(Tools->BeginToolByName("Texture Paint"), nullptr); },
                    "Texture Paint cannot start: select a mesh object first");
    // With an object selected but none of its triangles, the message has to ask for triangles and
    // not for an object.
    AddBox(true);
    ExpectLineShown("feature_eraser_without_triangles", [this] { EXPECT_EQ(Tools->BeginToolByName("Feature Eraser"), nullptr); },
                    "Feature Eraser cannot start: select the triangles to erase");
}

TEST_F(FFailureLinesWindowTest, MissingServicesAreNamed)
{
    // An empty description means nothing is missing. If either service is available the whole test
    // is skipped, since the failure expected from it would not occur.
    if (QK::DescribeMissingForService(QK::EQKService::Segmentation).IsEmpty() ||
        QK::DescribeMissingForService(QK::EQKService::LocalImages).IsEmpty())
        GTEST_SKIP() << "the inference libraries are installed here";

    AddBox(true);
    ExpectLineShown("ai_select",
                    [this] {
                        // The tool itself is expected to start without the library; the failure
                        // should come only from running the segmentation. If the ASSERT fails it
                        // leaves just this lambda, and the message check then fails as well.
                        auto* Tool = Cast<UQKMeshSegmentTool>(Tools->BeginToolByName("AI Select"));
                        ASSERT_NE(Tool, nullptr);
                        Tool->RunSegmentation(0);
                    },
                    "AI Select failed: the segmentation library (SAM 3) is not installed");
    // AI Select was started inside the trigger and has to end before Feature Eraser is started
    // further down.
    Tools->CancelOrCompleteActiveTool(true);

    ExpectLineShown("stamp_vibe", [] { UQelmarkAppSubsystem::Get()->GetStampBrowser()->Generate("a red apple"); },
                    "Stamp generation failed: the image-generation library (stable-diffusion) is not installed");

    // The first box stays in the scene but drops out of the selection, leaving the new box with
    // its patch as the one the eraser works on.
    Scene->ClearSelection();
    AddBoxWithSelectedPatch();
    auto* Eraser = Cast<UQKFeatureEraserTool>(Tools->BeginToolByName("Feature Eraser"));
    ASSERT_NE(Eraser, nullptr);
    // The wait is limited by elapsed time, not by a number of frames, because frames can pass
    // quickly while the fill region is still being built. The ASSERT after the loop tells a
    // finished region from a timeout.
    const auto GiveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!Eraser->CanAccept() && std::chrono::steady_clock::now() < GiveUp)
        App->RunFrames(1);
    ASSERT_TRUE(Eraser->CanAccept()) << "the fill region was built";
    Eraser->Settings->InfillModel = EQKFeatureEraserInfillModel::LocalKlein;
    // The eraser is started and ready before this call, so the clearing at its start removes any
    // lines from the startup and only the infill request is tested.
    ExpectLineShown("feature_eraser_infill", [Eraser] { Eraser->GenerateInfill(); },
                    "Infill generation failed: the image-generation library (stable-diffusion) is not installed");
}
