// The "AI Stamp Edit" tool end to end on the headless application, with the local image service on
// its stand-in library: a drag places and sizes the stamp, Capture resamples the ramp texture under
// the square, Generate sends it to the image model once, the inverted answer is blended over the
// capture around the blend centre, Apply Stamp writes the blend into exactly the texels under the
// square as one exact undo step, and accept, cancel, reset, failures and a tool that ends while the
// model still works behave as the user expects.

#include "StampBasedEditFixture.h"

#include "FrameworkUI/ZVToolMessages.h"

#include "Engine/Texture2D.h"
#include "PreviewMesh.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
int32 Diff(uint8 A, uint8 B) { return std::abs(int32(A) - int32(B)); }
} // namespace

class FStampBasedEditToolTest : public FStampBasedEditFixture
{
};

TEST_F(FStampBasedEditToolTest, DragPlacesAndSizesTheStampAndAClickPlacesNothing)
{
    UDynamicMeshSO* Object = AddTexturedSquare({MakeRamp()});
    auto* Tool = Start<UQKStampBasedEditTool>("AI Stamp Edit");
    ASSERT_NE(Tool, nullptr);
    Frame();
    Click(PixelAt(0, 0));
    EXPECT_FALSE(Tool->HasStampLocation()) << "a plain click places no stamp";

    // A drag straight up the square: the surface frame's Y axis is "up" on the wall. The stamp
    // centre is where the drag began (the first step past the click distance).
    DragOnSquare(PixelAt(0, 0), PixelAt(0, 25));
    ASSERT_TRUE(Tool->HasStampLocation());
    const double Length = 25.0 - Tool->GetStampLocation().Z;
    EXPECT_GT(Length, 15.0);
    EXPECT_NEAR(Tool->GetStampLocation().Y, 0.0, 1.0);
    EXPECT_NEAR(Tool->Settings->StampRadius, Length * std::sqrt(2.0) / 100.0, 0.01);
    EXPECT_NEAR(Tool->Settings->StampRotation, 90.0, 1.0);
    EXPECT_NEAR(Tool->GetSurfaceFrame().Y().Z, 1.0, 1e-6);
    ASSERT_TRUE(Tool->GetStampROI());
    EXPECT_NEAR(Tool->GetStampROI()->Radius, Tool->Settings->StampRadius * 100.0, 1e-3);
    EXPECT_GT(Tool->ROIPreviewMesh->GetMesh()->TriangleCount(), 0);

    // A long drag is capped at 0.4; the panel's radius rebuilds the placed region.
    DragOnSquare(PixelAt(0, 0), PixelAt(45, 0));
    EXPECT_FLOAT_EQ(Tool->Settings->StampRadius, 0.4f);
    Tool->Settings->StampRadius = 0.25f;
    Frame();
    EXPECT_NEAR(Tool->GetStampROI()->Radius, 25.0, 1e-3);

    // Reset without a capture removes the stamp; a drag that starts beside the square places none.
    Tool->ResetStamp();
    EXPECT_FALSE(Tool->HasStampLocation());
    EXPECT_FALSE(Tool->GetStampROI());
    Drag("LeftMouseButton", FVector2D(5, 5), FVector2D(40, 40));
    EXPECT_FALSE(Tool->HasStampLocation());
    (void)Object;
}

TEST_F(FStampBasedEditToolTest, CaptureGenerateBlendAndApplyWithUndo)
{
    ASSERT_TRUE(StartImageService()) << "the stand-in library did not load from " << QELMARK_APP_FAKE_SD_LIBRARY_DIR;
    UDynamicMeshSO* Object = nullptr;
    UQKStampBasedEditTool* Tool = StartWithPlacedStamp(Object);
    ASSERT_NE(Tool, nullptr);
    ASSERT_TRUE(Tool->GetStampROI());
    const std::vector<FColor> Before = Tool->GetTexturePixels();
    const int32 Steps = NumTransactions();

    // The start image is grey with a transparent border.
    EXPECT_EQ(ImagePixel(Tool->GetPreviewImage(), 500, 500), FColor(128, 128, 128, 128));
    EXPECT_EQ(ImagePixel(Tool->GetPreviewImage(), 1, 500), FColor(0, 0, 0, 0));

    Tool->Capture(true);
    ASSERT_TRUE(Tool->HasCapture());
    const FImage& Captured = Tool->GetCapturedImage();
    ASSERT_EQ(Captured.SizeX, 1024);
    // The square (half side 40 / sqrt 2 = 28.3 units) is centred on texel (256, 256); u runs along
    // world y, v along world z, as the texture does.
    // The frame's X axis lies along world +y or -y, depending on which side the square faces.
    const double USign = Tool->GetSurfaceFrame().X().Y > 0 ? 1.0 : -1.0;
    EXPECT_NEAR(std::abs(Tool->GetSurfaceFrame().X().Y), 1.0, 1e-6);
    const FVector Location = Tool->GetStampLocation();
    for (const auto& [X, Y] : std::vector<std::pair<int32, int32>>{{512, 512}, {100, 900}, {900, 100}, {300, 700}})
    {
        const double TexX = (Location.Y + 50.0) * 5.12 + USign * (X / 1024.0 - 0.5) * 2.0 * 28.2843 * 5.12;
        const double TexY = (Location.Z + 50.0) * 5.12 + (Y / 1024.0 - 0.5) * 2.0 * 28.2843 * 5.12;
        const FColor Pixel = ImagePixel(Captured, X, Y);
        EXPECT_LE(Diff(Pixel.R, uint8(TexX / 2)), 2) << X << ", " << Y;
        EXPECT_LE(Diff(Pixel.G, uint8(TexY / 2)), 2) << X << ", " << Y;
        EXPECT_EQ(Pixel.B, 100);
        EXPECT_EQ(Pixel.A, 255);
    }
    EXPECT_EQ(ImagePixel(Captured, 1, 512).A, 0) << "the border is transparent";
    EXPECT_EQ(Tool->GetPreviewImage().RawData, Captured.RawData) << "without an edit the preview is the capture";
    ASSERT_TRUE(Tool->StampPreviewTexture);
    EXPECT_EQ(Tool->StampPreviewTexture->GetPixels()[512 * 1024 + 512], ImagePixel(Captured, 512, 512));

    // One request however often Generate is pressed while it runs.
    SetFakeDelayMs(150);
    Tool->Generate();
    Tool->Generate();
    EXPECT_TRUE(Tool->IsGenerating());
    EXPECT_EQ(UStableDiffusionCppSubsystem::Get()->GetPendingJobCount(), 1);
    ASSERT_TRUE(FrameUntil([&] { return !Tool->IsGenerating(); }));
    // The request went to the image-edit model.
    FString DiffusionFile;
    for (const FStableDiffusionWeightFile& Row : UStableDiffusionCppSubsystem::GetModelFiles(EStableDiffusionModel::FLUX2_Klein_4B))
        if (Row.Role == EStableDiffusionFileRole::DiffusionModel)
            DiffusionFile = Row.FileName;
    const std::string LoadedPath = FakeCall<const char* (*)()>("fake_sd_last_diffusion_path")();
    ASSERT_FALSE(DiffusionFile.empty());
    EXPECT_NE(LoadedPath.find(DiffusionFile), std::string::npos) << LoadedPath;
    const FImage& Generated = Tool->GetGeneratedImage();
    ASSERT_EQ(Generated.SizeX, 1024);
    ASSERT_EQ(Generated.SizeY, 1024);
    const FColor Centre = ImagePixel(Captured, 512, 512);
    const FColor Edited = ImagePixel(Tool->GetPreviewImage(), 512, 512);
    EXPECT_LE(Diff(Edited.R, 255 - Centre.R), 3) << "inside the inner radius the preview is the inverted edit";
    EXPECT_LE(Diff(Edited.G, Centre.G), 3);
    EXPECT_LE(Diff(Edited.B, 155), 3);
    EXPECT_EQ(ImagePixel(Tool->GetPreviewImage(), 60, 60), ImagePixel(Captured, 60, 60)) << "beyond inner + falloff the capture";
    EXPECT_TRUE(Tool->HasPendingComposite());

    Tool->ApplyStamp();
    EXPECT_EQ(NumTransactions(), Steps + 1);
    EXPECT_FALSE(Tool->HasPendingComposite());
    const FColor Applied = Texel(Tool, 256, 256);
    EXPECT_LE(Diff(Applied.R, 255 - 128), 4);
    EXPECT_LE(Diff(Applied.B, 155), 4);
    EXPECT_EQ(Texel(Tool, 256 + 160, 256), Before[256 * TextureSize + 256 + 160]) << "outside the square nothing changes";
    EXPECT_EQ(Texel(Tool, 20, 20), Before[20 * TextureSize + 20]);
    const std::vector<FColor> After = Tool->GetTexturePixels();

    History()->Undo();
    EXPECT_EQ(Tool->GetTexturePixels(), Before);
    History()->Redo();
    EXPECT_EQ(Tool->GetTexturePixels(), After);

    Accept();
    EXPECT_EQ(PixelOf(MaterialOf(Object)->BaseColorImage, 256, 256), Applied);
    EXPECT_EQ(PixelOf(MaterialOf(Object)->BaseColorImage, 20, 20), RampColor(20, 20));
}

TEST_F(FStampBasedEditToolTest, AcceptAppliesAPendingBlendAndCancelWritesNothing)
{
    for (const bool bAccept : {true, false})
    {
        UDynamicMeshSO* Object = nullptr;
        UQKStampBasedEditTool* Tool = StartWithPlacedStamp(Object);
        ASSERT_NE(Tool, nullptr);
        Tool->Capture(true);
        ASSERT_TRUE(Tool->HasPendingComposite());
        // Nudge the capture so the write is visible: a blend towards a red edit.
        Tool->OnImageEditFinished(true, MakeImage(8, 8, FColor(255, 0, 0, 255)));
        const int32 Steps = NumTransactions();
        if (bAccept)
        {
            Accept();
            EXPECT_GT(NumTransactions(), Steps) << "accepting records the pending blend";
            const FColor Centre = PixelOf(MaterialOf(Object)->BaseColorImage, 256, 256);
            EXPECT_GT(Centre.R, 250);
            EXPECT_LT(Centre.B, 5);
        }
        else
        {
            Tools->CancelOrCompleteActiveTool(true);
            Frame();
            EXPECT_EQ(NumTransactions(), Steps);
            EXPECT_EQ(PixelOf(MaterialOf(Object)->BaseColorImage, 256, 256), RampColor(256, 256));
        }
        Scene->DeleteSceneObject(Object);
        Frame();
    }
}

TEST_F(FStampBasedEditToolTest, CtrlMovesTheBlendCentreAndResetStepsBack)
{
    UDynamicMeshSO* Object = nullptr;
    UQKStampBasedEditTool* Tool = StartWithPlacedStamp(Object);
    ASSERT_NE(Tool, nullptr);
    Tool->Capture(true);
    Tool->OnImageEditFinished(true, MakeImage(4, 4, FColor(255, 0, 0, 255)));
    EXPECT_GT(ImagePixel(Tool->GetPreviewImage(), 512, 512).R, 250);

    // Ctrl+click near the square's lower left corner: the generated disc follows it there.
    KeyDown("LeftControl");
    Frame();
    Click(PixelAt(-18, -18));
    KeyUp("LeftControl");
    Frame();
    const FVector2f Centre = Tool->GetBlendCenterUV();
    const FVector Location = Tool->GetStampLocation();
    const double USign = Tool->GetSurfaceFrame().X().Y > 0 ? 1.0 : -1.0;
    EXPECT_NEAR(Centre.X, 0.5 + USign * (-18.0 - Location.Y) / 56.5685, 0.02);
    EXPECT_NEAR(Centre.Y, 0.5 + (-18.0 - Location.Z) / 56.5685, 0.02);
    EXPECT_TRUE(Tool->HasStampLocation());
    EXPECT_NEAR(Location.Y, 0.0, 1.0) << "the stamp itself stays";
    const FImage& Preview = Tool->GetPreviewImage();
    const int32 CX = int32(Centre.X * 1024), CY = int32(Centre.Y * 1024);
    EXPECT_GT(ImagePixel(Preview, CX, CY).R, 250);
    EXPECT_EQ(ImagePixel(Preview, 980, 980), ImagePixel(Tool->GetCapturedImage(), 980, 980)) << "far from the moved centre the capture";

    // The first Reset drops capture and edit, the second the stamp.
    Tool->ResetStamp();
    EXPECT_FALSE(Tool->HasCapture());
    EXPECT_TRUE(Tool->HasStampLocation());
    EXPECT_EQ(Tool->GetGeneratedImage().SizeX, 0);
    EXPECT_EQ(ImagePixel(Tool->GetPreviewImage(), 500, 500), FColor(128, 128, 128, 128));
    EXPECT_FLOAT_EQ(Tool->GetBlendCenterUV().X, 0.5f);
    Tool->ResetStamp();
    EXPECT_FALSE(Tool->HasStampLocation());
    const int32 Steps = NumTransactions();
    Tool->Capture(true);
    Tool->ApplyStamp();
    EXPECT_FALSE(Tool->HasCapture()) << "nothing to capture without a stamp";
    EXPECT_EQ(NumTransactions(), Steps);
    (void)Object;
}

TEST_F(FStampBasedEditToolTest, ModelFailuresEmptyPromptsAndEndedToolsChangeNothing)
{
    ASSERT_TRUE(StartImageService());
    UDynamicMeshSO* Object = nullptr;
    UQKStampBasedEditTool* Tool = StartWithPlacedStamp(Object);
    ASSERT_NE(Tool, nullptr);
    Tool->Capture(true);

    Tool->Settings->PromptText.clear();
    Tool->Generate();
    EXPECT_FALSE(Tool->IsGenerating()) << "an empty prompt sends nothing";
    EXPECT_EQ(UStableDiffusionCppSubsystem::Get()->GetPendingJobCount(), 0);

    // A model that fails keeps the earlier edit and says so in the log.
    Tool->OnImageEditFinished(true, MakeImage(4, 4, FColor(0, 255, 0, 255)));
    const std::vector<uint8> EarlierEdit = Tool->GetGeneratedImage().RawData;
    Tool->Settings->PromptText = "paint it";
    SetFakeFails(true);
    Tool->Generate();
    ASSERT_TRUE(FrameUntil([&] { return !Tool->IsGenerating(); }));
    EXPECT_EQ(Tool->GetGeneratedImage().RawData, EarlierEdit);
    EXPECT_EQ(Log.Count("LogTemp", "UQKStampBasedEditTool: SD image edit failed"), 1);
    ASSERT_FALSE(FZVToolMessages::Get().GetMessages().empty());
    EXPECT_EQ(FZVToolMessages::Get().GetMessages().back().Text,
              "Generate failed: the model's weights could not be downloaded or loaded (Qelmark > Weights Manager...).")
        << "and in the window";

    // A result that arrives after the tool ended is dropped.
    SetFakeFails(false);
    SetFakeDelayMs(200);
    Tool->Generate();
    ASSERT_TRUE(Tool->IsGenerating());
    Tools->CancelOrCompleteActiveTool(true);
    Frame();
    ASSERT_TRUE(FrameUntil([&] { return UStableDiffusionCppSubsystem::Get()->GetPendingJobCount() == 0; }));
    for (int32 Extra = 0; Extra < 5; ++Extra)
        Frame();
    EXPECT_EQ(PixelOf(MaterialOf(Object)->BaseColorImage, 256, 256), RampColor(256, 256));
}
