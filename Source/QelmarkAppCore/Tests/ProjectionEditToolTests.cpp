// The "AI Project Edit" tool end to end on the headless application: a dragged rectangle captured
// into the square image of the texture colours seen, the capture sizes, a generated edit from the
// stand-in model, strokes that blend exactly the visible texels under the brush toward it (Shift
// blends them back), one exact undo step per stroke, the opacity cap, keyed-out pixels, the
// commit on accept, and the refusals the user is told about.

#include "ProjectionEditFixture.h"

#include "Engine/Canvas.h"
#include "PreviewMesh.h"
#include "Tools/ProjectionEdit/QKProjectionStrokeChange.h"

#include <gtest/gtest.h>

namespace
{
// Drives the tool with simulated mouse input and direct calls, then reads back its images,
// samples, texels and undo history. The path runs from starting the tool on a textured square,
// through dragging and capturing a rectangle, to an edited image and strokes, and the tests stop
// at different points along it. A sample ties a surface texel to a place in the capture and holds
// a weight; strokes move that weight, and the texel's colour follows from it. Order matters:
// Generate needs a capture, and painting needs an edited image to blend toward.
const FColor Transparent(0, 0, 0, 0);
const FColor OpaqueBlack(0, 0, 0, 255);

/** The capture pixel whose ray goes through viewport pixel P, for the 100 x 100 rectangle at (350, 250) in a 64 x 64 capture. */
FIntPoint CapturePixelOf(FVector2D P) { return FIntPoint(int32((P.X - 350) / 100 * 64), int32((P.Y - 250) / 100 * 64)); }
} // namespace

class FProjectionEditToolTest : public FProjectionEditFixture
{
};

TEST_F(FProjectionEditToolTest, CaptureHoldsTheTextureColoursSeenThroughTheRectangle)
{
    UDynamicMeshSO* Object = nullptr;
    UQKProjectionBasedTexEditTool* Tool = StartTool(Object);
    ASSERT_NE(Tool, nullptr);
    const std::vector<FColor> Before = Tool->GetTexturePixels();
    const int32 Steps = NumTransactions();

    DragAndCapture(Tool, FVector2D(350, 250), FVector2D(450, 350), 64);
    ASSERT_TRUE(Tool->HasCapture());
    const FImage& Captured = Tool->GetCapturedImage();
    ASSERT_EQ(Captured.SizeX, 64);
    ASSERT_EQ(Captured.SizeY, 64);
    const struct
    {
        double U, V;
        FColor Expected;
    } Seen[] = {{0.25, 0.25, Red}, {0.75, 0.25, Green}, {0.25, 0.75, Blue}, {0.75, 0.75, Yellow}};
    for (const auto& Case : Seen)
    {
        const FIntPoint P = CapturePixelOf(PixelAtUV(Case.U, Case.V));
        EXPECT_EQ(ImagePixel(Captured, P.X, P.Y), Case.Expected) << Case.U << ", " << Case.V;
    }
    EXPECT_EQ(ImagePixel(Captured, 1, 1), Transparent) << "background inside the rectangle";
    EXPECT_EQ(Tool->GetPreviewImage().RawData, Captured.RawData) << "the preview shows the capture";
    EXPECT_EQ(Tool->GetEditedImage().SizeX, 0);

    // The samples are the square's texels, each starting from its own colour with weight 0.
    const std::vector<FQKProjectionSample>& Samples = Tool->GetSamples();
    EXPECT_GE(Samples.size(), size_t(TextureSize * TextureSize));
    const FQKSurfaceCache& Cache = *Tool->GetPaintSurface().SurfaceCache;
    for (const FQKProjectionSample& Sample : Samples)
    {
        const FQKSurfaceTexel& T = Cache.Texels[size_t(Sample.SampleIndex)];
        ASSERT_EQ(Sample.Weight, 0.0f);
        // BaseColor is held in linear floats, and encoding it again must give the same bytes, or
        // an erase could not return the texture exactly.
        ASSERT_EQ(Tool->LinearToTexelColor(Sample.BaseColor), Texel(Tool, FIntPoint(T.X, T.Y)));
        ASSERT_TRUE(Sample.CaptureUV.X >= 0 && Sample.CaptureUV.X <= 1 && Sample.CaptureUV.Y >= 0 && Sample.CaptureUV.Y <= 1);
    }
    EXPECT_EQ(Tool->GetTexturePixels(), Before) << "a capture changes no texel";
    EXPECT_EQ(NumTransactions(), Steps);
}

TEST_F(FProjectionEditToolTest, CaptureSizeFollowsTheRectangleAndTheClampedResolution)
{
    UDynamicMeshSO* Object = nullptr;
    UQKProjectionBasedTexEditTool* Tool = StartTool(Object);
    ASSERT_NE(Tool, nullptr);
    // The resolution is clamped to 64..2048 and the rectangle's longer side fills the square
    // image. Case one is 300 x 100: 512 * 100 / 300 = 170.7 rounds to 171, and (512 - 171) / 2 =
    // 170.5 gives offset 170. Case two is dragged right to left, 40 x 200: 512 * 40 / 200 = 102.4
    // gives 102, and (512 - 102) / 2 = 205.
    const struct
    {
        FVector2D From, To;
        int32 Resolution, Size, ContentWidth, ContentHeight, OffsetX, OffsetY;
    } Cases[] = {
        {{250, 250}, {550, 350}, 512, 512, 512, 171, 0, 170},
        {{420, 200}, {380, 400}, 512, 512, 102, 512, 205, 0},
        {{350, 250}, {450, 350}, 10, 64, 64, 64, 0, 0},
        {{350, 250}, {450, 350}, 4096, 2048, 2048, 2048, 0, 0},
    };
    for (const auto& Case : Cases)
    {
        // Drops the previous case's capture, so that HasCapture below can only speak for this one.
        Tool->Reset();
        DragAndCapture(Tool, Case.From, Case.To, Case.Resolution);
        ASSERT_TRUE(Tool->HasCapture()) << Case.Resolution;
        const FImage& Captured = Tool->GetCapturedImage();
        const FQKProjectionCaptureRecord& Record = Tool->GetCaptureRecord();
        EXPECT_EQ(Captured.SizeX, Case.Size);
        EXPECT_EQ(Captured.SizeY, Case.Size);
        EXPECT_EQ(Record.ContentWidth, Case.ContentWidth);
        EXPECT_EQ(Record.ContentHeight, Case.ContentHeight);
        EXPECT_EQ(Record.ContentOffsetX, Case.OffsetX);
        EXPECT_EQ(Record.ContentOffsetY, Case.OffsetY);
        // Without margins, pixel (0, 0) is already the rectangle's corner, which is transparent,
        // so the colour test must be false exactly when both offsets are 0.
        EXPECT_EQ(ImagePixel(Captured, 0, 0) == OpaqueBlack, Case.OffsetX + Case.OffsetY > 0) << "margins stay opaque black";
        EXPECT_EQ(ImagePixel(Captured, Case.OffsetX, Case.OffsetY), Transparent) << "the rectangle's corner shows no mesh";
    }
}

TEST_F(FProjectionEditToolTest, EmptySpaceAndTinyRectanglesCaptureNothingPaintable)
{
    UDynamicMeshSO* Object = nullptr;
    UQKProjectionBasedTexEditTool* Tool = StartTool(Object);
    ASSERT_NE(Tool, nullptr);
    DragAndCapture(Tool, FVector2D(100, 100), FVector2D(200, 200), 64);
    ASSERT_TRUE(Tool->HasCapture());
    const FImage& Captured = Tool->GetCapturedImage();
    for (size_t Pixel = 0; Pixel < size_t(64 * 64); ++Pixel)
        ASSERT_EQ(ImagePixel(Captured, int32(Pixel % 64), int32(Pixel / 64)), Transparent);
    EXPECT_TRUE(Tool->GetSamples().empty()) << "no texel is visible through empty space";

    // A rectangle under one pixel is no rectangle, and Capture says so.
    Tool->Reset();
    Drag("LeftMouseButton", FVector2D(300, 300), FVector2D(300.5, 340));
    EXPECT_FALSE(Tool->HasRect());
    Tool->Capture();
    EXPECT_FALSE(Tool->HasCapture());
    EXPECT_TRUE(HasMessage("Drag a rectangle on the viewport first."));
}

TEST_F(FProjectionEditToolTest, HiddenAndBackFacingTexelsGetNoSample)
{
    // The object's own second quad, 100 units nearer the camera and without UVs, covers the left
    // half of its textured square.
    UE::Geometry::FDynamicMesh3 Mesh = TexturePaintTest::MakeTexturedSquare();
    // These become vertices 4 to 7 after the square's own four. They span y from -50 to 0, the
    // left half, so the cover's edge runs down the middle at y = 0.
    for (const FVector& Corner : {FVector(-100, -50, -50), FVector(-100, 0, -50), FVector(-100, 0, 50), FVector(-100, -50, 50)})
        Mesh.AppendVertex(Corner);
    Mesh.AppendTriangle(4, 5, 6);
    Mesh.AppendTriangle(4, 6, 7);
    UDynamicMeshSO* Object = AddObject(std::move(Mesh));
    UZVMaterialSet* Set = NewObject<UZVMaterialSet>(Object);
    UZVMaterial* Material = NewObject<UZVMaterial>(Set);
    Material->BaseColorImage = MakeQuadrants();
    Set->Materials.push_back(Material);
    Object->SetMaterialSet(Set);
    Select({Object});
    auto* Tool = Start<UQKProjectionBasedTexEditTool>("AI Project Edit");
    ASSERT_NE(Tool, nullptr);
    Frame();
    ASSERT_EQ(Tool->TargetMesh.Get(), Object);
    DragAndCapture(Tool, FVector2D(300, 250), FVector2D(500, 350), 64);
    ASSERT_TRUE(Tool->HasCapture());
    const FQKSurfaceCache& Cache = *Tool->GetPaintSurface().SurfaceCache;
    // An empty list would let the loop below pass without checking a single texel.
    ASSERT_FALSE(Tool->GetSamples().empty());
    // With 64 texels across 100 units, the hidden column nearest the cover's edge has its centres
    // at y = -0.78 and the next one at -2.34. The limit of -1.0 leaves that edge column open and
    // rejects everything further behind the cover.
    for (const FQKProjectionSample& Sample : Tool->GetSamples())
        ASSERT_GT(Cache.Texels[size_t(Sample.SampleIndex)].Position.y, -1.0) << "texels behind the cover are hidden";

    // Seen from behind, nothing faces the camera.
    Tool->Reset();
    // Half a turn and a move to x = 500 put the camera behind the square. The capture itself must
    // still succeed, only with no texel to paint.
    Actor->SetCameraTransform(FTransform(FRotator(0, 180, 0).Quaternion(), FVector(500, 0, 0)));
    Frame();
    DragAndCapture(Tool, FVector2D(300, 250), FVector2D(500, 350), 64);
    ASSERT_TRUE(Tool->HasCapture());
    EXPECT_TRUE(Tool->GetSamples().empty());
}

// Follows one stroke through paint, erase, undo, redo and accept. Whole textures are compared, not
// just a few texels, so a stray change anywhere would show; Original and Painted are the two
// states the texture moves between.
TEST_F(FProjectionEditToolTest, StrokesBlendVisibleTexelsTowardTheEditAndShiftErasesEachOneUndoStep)
{
    ASSERT_TRUE(StartImageService()) << "the stand-in library did not load from " << QELMARK_APP_FAKE_SD_LIBRARY_DIR;
    UDynamicMeshSO* Object = nullptr;
    UQKProjectionBasedTexEditTool* Tool = StartTool(Object);
    ASSERT_NE(Tool, nullptr);
    ASSERT_TRUE(CaptureAndGenerate(Tool));
    const FIntPoint RedPixel = CapturePixelOf(PixelAtUV(0.25, 0.25));
    EXPECT_EQ(ImagePixel(Tool->GetEditedImage(), RedPixel.X, RedPixel.Y), Blue) << "the model's edit: red and blue inverted";
    EXPECT_EQ(Tool->GetPreviewImage().RawData, Tool->GetEditedImage().RawData);
    const std::vector<FColor> Original = Tool->GetTexturePixels();
    EXPECT_EQ(Texel(Tool, TexelAtUV(0.25, 0.25)), Red) << "the edit alone paints nothing";

    Tool->Settings->BrushRadiusPx = 8;
    // No falloff gives a hard edge, so a texel inside the brush reaches full weight at once; the
    // count of weights equal to 1 further down depends on it.
    Tool->Settings->BrushFalloff = 0.0f;
    const int32 Steps = NumTransactions();
    Stroke(PixelAtUV(0.2, 0.25), PixelAtUV(0.3, 0.25));
    const std::vector<FColor> Painted = Tool->GetTexturePixels();
    ASSERT_EQ(NumTransactions(), Steps + 1) << "one stroke, one undo step";
    EXPECT_EQ(History()->GetTransactions().back().Description.ToString(), "Paint Projection");
    EXPECT_EQ(Texel(Tool, TexelAtUV(0.25, 0.25)), Blue) << "under the brush the texel takes the edited colour";
    EXPECT_EQ(Texel(Tool, TexelAtUV(0.25, 0.45)), Red) << "beyond the radius it stays";
    EXPECT_EQ(Texel(Tool, TexelAtUV(0.75, 0.25)), Green);
    // Counts changed texels to bound the footprint. On a square 80 pixels wide on screen, a radius
    // of 8 swept over 8 pixels covers 201 + 128 = 329 square pixels, and at (64 / 80)^2 = 0.64
    // texels each that is about 210.
    int32 Changed = 0;
    for (size_t Index = 0; Index < Original.size(); ++Index)
        Changed += Original[Index] != Painted[Index];
    EXPECT_GT(Changed, 20);
    EXPECT_LT(Changed, 400) << "only the brush's footprint (about 210 texels) changes";

    // The final true stands for Shift. The same path is retraced, so the weights go from 1 back to
    // 0 and the colours back to the base kept at capture.
    Stroke(PixelAtUV(0.2, 0.25), PixelAtUV(0.3, 0.25), true);
    ASSERT_EQ(NumTransactions(), Steps + 2);
    EXPECT_EQ(History()->GetTransactions().back().Description.ToString(), "Erase Projection");
    EXPECT_EQ(Tool->GetTexturePixels(), Original) << "a full erase returns every texel exactly";

    History()->Undo();
    EXPECT_EQ(Tool->GetTexturePixels(), Painted);
    History()->Undo();
    EXPECT_EQ(Tool->GetTexturePixels(), Original);
    for (const FQKProjectionSample& Sample : Tool->GetSamples())
        ASSERT_EQ(Sample.Weight, 0.0f) << "undo restores the weights too";
    History()->Redo();
    EXPECT_EQ(Tool->GetTexturePixels(), Painted);
    int32 FullWeights = 0;
    for (const FQKProjectionSample& Sample : Tool->GetSamples())
        FullWeights += Sample.Weight == 1.0f;
    // Blue over red changes a texel wherever its weight moves, so the texels changed and the
    // samples at full weight must be equal in number.
    EXPECT_EQ(FullWeights, Changed) << "redo restores the stroke's weights";

    Accept();
    const FIntPoint At = TexelAtUV(0.25, 0.25);
    EXPECT_EQ(PixelOf(MaterialOf(Object)->BaseColorImage, At.X, At.Y), Blue) << "accept commits the painted texture";
    const FIntPoint Far = TexelAtUV(0.75, 0.75);
    EXPECT_EQ(PixelOf(MaterialOf(Object)->BaseColorImage, Far.X, Far.Y), Yellow);
}

TEST_F(FProjectionEditToolTest, OpacityCapsAStrokeAndKeyedOutPixelsAreNeverPainted)
{
    UDynamicMeshSO* Object = nullptr;
    UQKProjectionBasedTexEditTool* Tool = StartTool(Object);
    ASSERT_NE(Tool, nullptr);
    DragAndCapture(Tool, FVector2D(350, 250), FVector2D(450, 350), 64);
    // A keyed-out result: transparent on the left half of the capture, opaque white on the right.
    FImage Keyed = MakeImage(64, 64, FColor(255, 255, 255, 255));
    for (int32 Y = 0; Y < 64; ++Y)
        for (int32 X = 0; X < 32; ++X)
            std::memcpy(&Keyed.RawData[(size_t(Y) * 64 + X) * 4], &Transparent, 4);
    Tool->ApplyEditedImage(Keyed);
    ASSERT_EQ(Tool->GetEditedImage().SizeX, 64);

    // Wide enough to reach both texels from the centre, so an unpainted left texel is due to its
    // transparent pixel and not to distance.
    Tool->Settings->BrushRadiusPx = 60;
    Tool->Settings->BrushFalloff = 0.0f;
    Tool->Settings->BrushOpacity = 0.5f;
    const FIntPoint Left = TexelAtUV(0.25, 0.5), Right = TexelAtUV(0.75, 0.25);
    // Searches the samples afresh on each call and returns a pointer to the sample, or null, so a
    // weight read after a stroke is the current one.
    const auto SampleAt = [&](FIntPoint T) {
        for (const FQKProjectionSample& Sample : Tool->GetSamples())
        {
            const FQKSurfaceTexel& S = Tool->GetPaintSurface().SurfaceCache->Texels[size_t(Sample.SampleIndex)];
            if (S.X == T.X && S.Y == T.Y)
                return &Sample;
        }
        return static_cast<const FQKProjectionSample*>(nullptr);
    };
    ASSERT_TRUE(SampleAt(Left) && SampleAt(Right));
    // Two strokes at opacity 0.5 could add up to 1, or blend on to 0.75; with the cap the weight
    // stops at 0.5.
    Stroke(PixelAtUV(0.5, 0.5), PixelAtUV(0.6, 0.5));
    Stroke(PixelAtUV(0.6, 0.5), PixelAtUV(0.5, 0.5));
    EXPECT_FLOAT_EQ(SampleAt(Right)->Weight, 0.5f) << "two passes saturate at the opacity, they do not add up";
    EXPECT_EQ(SampleAt(Left)->Weight, 0.0f) << "keyed-out pixels are skipped";
    EXPECT_EQ(Texel(Tool, Left), Blue) << "the texel under a keyed-out pixel keeps its colour";
    const FColor HalfWay = Texel(Tool, Right);
    // Red goes from 0 toward 1 at weight 0.5, which is 0.5 in linear light and 188 in sRGB; green
    // is 255 at both ends and so stays.
    EXPECT_NEAR(HalfWay.R, 188, 2) << "green halfway to white in linear light";
    EXPECT_EQ(HalfWay.G, 255);

    // Painting the same again changes nothing, and records nothing.
    const int32 Steps = NumTransactions();
    // The weights already sit at the cap, so this stroke has no change to record and must not
    // leave an empty undo step.
    Stroke(PixelAtUV(0.5, 0.5), PixelAtUV(0.6, 0.5));
    EXPECT_EQ(NumTransactions(), Steps);

    // A new, half-transparent result recolours only what was painted, alpha included.
    Tool->ApplyEditedImage(MakeImage(64, 64, FColor(255, 255, 255, 128)));
    // The kept weight of 0.5 blends alpha linearly between 255 and 128: (255 + 128) / 2 = 191.5,
    // hence 191 within 1. The left texel still has weight 0, so it stays blue although the new
    // image is no longer transparent there.
    EXPECT_NEAR(Texel(Tool, Right).A, 191, 1);
    EXPECT_EQ(Texel(Tool, Left), Blue);
}

// Ends the tool with the button still down. The open stroke has to enter the history before the
// texture commit, so that undo meets the commit first.
TEST_F(FProjectionEditToolTest, ShutdownDuringAStrokeRecordsTheStrokeBeforeTheCommit)
{
    UDynamicMeshSO* Object = nullptr;
    UQKProjectionBasedTexEditTool* Tool = StartTool(Object);
    ASSERT_NE(Tool, nullptr);
    DragAndCapture(Tool, FVector2D(350, 250), FVector2D(450, 350), 64);
    Tool->ApplyEditedImage(MakeImage(64, 64, FColor(255, 255, 255, 255)));
    const int32 Steps = NumTransactions();
    Press("LeftMouseButton", PixelAtUV(0.25, 0.25));
    Move(PixelAtUV(0.3, 0.25));
    ASSERT_TRUE(Tool->IsStroking());
    Accept();
    ASSERT_EQ(NumTransactions(), Steps + 2) << "the stroke, then the texture commit";
    EXPECT_EQ(History()->GetTransactions()[size_t(Steps)].Description.ToString(), "Paint Projection");
    const FIntPoint At = TexelAtUV(0.25, 0.25);
    EXPECT_EQ(PixelOf(MaterialOf(Object)->BaseColorImage, At.X, At.Y), FColor(255, 255, 255, 255));
    History()->Undo();
    History()->Undo();
    EXPECT_EQ(PixelOf(MaterialOf(Object)->BaseColorImage, At.X, At.Y), Red) << "undo of the commit restores the material; "
                                                                                  "the stroke's record finds no tool and does nothing";
}

// One tool goes through all the cases, so later steps lean on state left earlier: the prompt
// "paint it" serves the Generate calls that follow it, and the held rectangle allows a second
// Capture without another drag.
TEST_F(FProjectionEditToolTest, GenerateAndBackgroundRemovalRefuseWithoutWhatTheyNeed)
{
    ASSERT_TRUE(StartImageService());
    UDynamicMeshSO* Object = nullptr;
    UQKProjectionBasedTexEditTool* Tool = StartTool(Object);
    ASSERT_NE(Tool, nullptr);
    Tool->Generate();
    EXPECT_FALSE(Tool->IsGenerating()) << "nothing to edit before a capture";
    DragAndCapture(Tool, FVector2D(350, 250), FVector2D(450, 350), 64);

    Tool->RemoveBackground();
    EXPECT_FALSE(Tool->IsRemovingBackground());
    EXPECT_TRUE(HasMessage("Run Generate before removing the background."));

    Tool->Settings->PromptText = "";
    Tool->Generate();
    EXPECT_FALSE(Tool->IsGenerating());
    EXPECT_TRUE(HasMessage("Enter a prompt before clicking Generate."));

    Tool->Settings->PromptText = "paint it";
    Tool->EditSource = EQKProjectionEditSource::HostedNanoBanana2;
    // Emptied so that the single message counted below can only come from this refusal.
    FZVToolMessages::Get().Clear();
    Tool->Generate();
    EXPECT_FALSE(Tool->IsGenerating()) << "the hosted model needs its key";
    ASSERT_EQ(FZVToolMessages::Get().GetMessages().size(), 1u);

    // A failed edit clears the pending state and leaves the images alone.
    Tool->EditSource = EQKProjectionEditSource::LocalFluxKlein;
    SetFakeFails(true);
    Tool->Generate();
    EXPECT_TRUE(Tool->IsGenerating());
    Tool->Generate(); // a second request while one runs is ignored
    ASSERT_TRUE(FrameUntil([&] { return !Tool->IsGenerating(); }));
    EXPECT_TRUE(HasMessage("Generate failed: the model's weights could not be downloaded or loaded (Qelmark > Weights Manager...)."))
        << "the failure is said in the window";
    EXPECT_EQ(Tool->GetEditedImage().SizeX, 0);
    EXPECT_EQ(Tool->GetPreviewImage().RawData, Tool->GetCapturedImage().RawData);

    // A result made from an earlier capture is not projected through a newer one.
    SetFakeFails(false);
    // The delay keeps the model busy long enough for the Capture below to replace the capture
    // while the request is still running.
    SetFakeDelayMs(200);
    Tool->Generate();
    ASSERT_TRUE(Tool->IsGenerating());
    Tool->Capture();
    ASSERT_TRUE(FrameUntil([&] { return !Tool->IsGenerating(); }));
    EXPECT_EQ(Tool->GetEditedImage().SizeX, 0);
    SetFakeDelayMs(0);

    // Without a runtime the background stays and the window says why, before any download.
    Tool->ApplyEditedImage(MakeImage(64, 64, FColor(255, 255, 255, 255)));
    // The edited image handed in just above is needed because the late result was dropped; without
    // it, the refusal about running Generate first would answer instead.
    Tool->RemoveBackground();
    EXPECT_FALSE(Tool->IsRemovingBackground());
    EXPECT_TRUE(HasMessage("Background removal failed: ONNX Runtime, which background removal runs on, is not installed."));

    // A result that arrives after the tool ended is dropped.
    Tool->Generate();
    Tools->CancelOrCompleteActiveTool(true);
    Frame();
    UStableDiffusionCppSubsystem* Service = UStableDiffusionCppSubsystem::Get();
    // The service outlives the tool, so its job is waited out here, and the last Frame gives a
    // late result its chance to arrive. Nothing is asserted after that; the test passes by getting
    // through.
    ASSERT_TRUE(FrameUntil([&] { return Service->GetPendingJobCount() == 0; }));
    Frame();
}

TEST_F(FProjectionEditToolTest, RaycastMeshUVGivesTheTexelUnderAHitInsideTheTexture)
{
    UDynamicMeshSO* Object = nullptr;
    UQKProjectionBasedTexEditTool* Tool = StartTool(Object);
    ASSERT_NE(Tool, nullptr);
    // World y and z from -50 to 50 map to U and V from 0 to 1: (10 + 50) / 100 = 0.6, and 0.6 * 64
    // = 38.4 gives texel 38. The second point lies on the edge, where U = 1 gives texel 64, one
    // past the last, so the call fills in UV and texel but returns false. Triangle 7 does not
    // exist, and its outputs are -1.
    const struct
    {
        int32 Triangle;
        FVector World;
        bool bHit;
        FVector2f UV;
        FIntPoint Texel;
    } Cases[] = {
        {0, FVector(0, 10, -20), true, FVector2f(0.6f, 0.3f), FIntPoint(38, 19)},
        {0, FVector(0, 50, 0), false, FVector2f(1.0f, 0.5f), FIntPoint(64, 32)},
        {7, FVector(0, 0, 0), false, FVector2f(-1, -1), FIntPoint(-1, -1)},
    };
    for (const auto& Case : Cases)
    {
        FPreviewMeshRayHit Hit;
        Hit.TriangleID = Case.Triangle;
        Hit.WorldPosition = Case.World;
        FVector Local, Normal;
        // Starts at -2 so that the -1 expected for a missing triangle must have been written by
        // the call.
        int32 Triangle = -2;
        FVector2f UV;
        FIntPoint TexelOut;
        EXPECT_EQ(Tool->RaycastMeshUV(Hit, Local, Normal, Triangle, UV, TexelOut), Case.bHit) << Case.World.Y;
        EXPECT_NEAR(UV.X, Case.UV.X, 1e-5);
        EXPECT_NEAR(UV.Y, Case.UV.Y, 1e-5);
        EXPECT_EQ(TexelOut, Case.Texel);
        EXPECT_EQ(Triangle, Case.Triangle == 7 ? -1 : Case.Triangle);
    }
}

TEST_F(FProjectionEditToolTest, RecallCameraReturnsToTheViewOfTheCapture)
{
    UDynamicMeshSO* Object = nullptr;
    UQKProjectionBasedTexEditTool* Tool = StartTool(Object);
    ASSERT_NE(Tool, nullptr);
    const FTransform AtCapture = Actor->GetCameraTransform();
    Tool->RecallCaptureCamera();
    EXPECT_TRUE(HasMessage("Capture first \u2014 no view to recall."));

    DragAndCapture(Tool, FVector2D(350, 250), FVector2D(450, 350), 64);
    ASSERT_TRUE(Tool->HasCapture());
    // Changes both position and rotation, so recalling only one of them would fail.
    Actor->SetCameraTransform(FTransform(FRotator(10, 30, 0).Quaternion(), FVector(-300, 100, 50)));
    Frame();
    Tool->RecallCaptureCamera();
    const FTransform Recalled = Actor->GetCameraTransform();
    EXPECT_NEAR((Recalled.GetLocation() - AtCapture.GetLocation()).Size(), 0.0, 1e-6);
    EXPECT_TRUE(Recalled.GetRotation().Equals(AtCapture.GetRotation(), 1e-6));
}

TEST_F(FProjectionEditToolTest, TheHUDShowsTheRectangleTheCaptureThePreviewAndTheBrush)
{
    UDynamicMeshSO* Object = nullptr;
    UQKProjectionBasedTexEditTool* Tool = StartTool(Object);
    ASSERT_NE(Tool, nullptr);
    // Draws the HUD into a fresh canvas and counts the tiles of exactly this colour, so a colour
    // identifies an element. Items that are not tiles do not count.
    const auto TilesOf = [&](const FLinearColor& Color) {
        FCanvas Canvas;
        Tool->DrawHUD(&Canvas, nullptr);
        int32 Count = 0;
        for (const FCanvas::FItem& Item : Canvas.GetItems())
            Count += Item.bTile && Item.Color == Color;
        return Count;
    };
    const FLinearColor Yellow(1, 1, 0, 1), Green(0, 1, 0, 1), Outline(0.3f, 0.7f, 1.0f, 1.0f), Brush(0.7f, 0.7f, 0.7f, 0.5f);

    Press("LeftMouseButton", FVector2D(350, 250));
    Move(FVector2D(450, 350));
    EXPECT_GT(TilesOf(Yellow), 0) << "the rectangle being dragged";
    Release("LeftMouseButton", FVector2D(450, 350));
    EXPECT_EQ(TilesOf(Yellow), 0);
    EXPECT_GT(TilesOf(Green), 0) << "the rectangle held";

    Tool->Settings->CaptureResolution = 64;
    Tool->Capture();
    EXPECT_EQ(TilesOf(Green), 0);
    EXPECT_GT(TilesOf(Outline), 0) << "the captured rectangle";
    // The preview mosaic: the red quadrant of the capture at 60 % opacity.
    EXPECT_GT(TilesOf(FLinearColor(1, 0, 0, 0.6f)), 0);
    // Only this switch changes between the two counts, so the red tiles must belong to the
    // preview.
    Tool->Settings->bShowPreview = false;
    EXPECT_EQ(TilesOf(FLinearColor(1, 0, 0, 0.6f)), 0);

    EXPECT_EQ(TilesOf(Brush), 0) << "no brush before an edited image";
    Tool->ApplyEditedImage(MakeImage(64, 64, FColor(255, 255, 255, 255)));
    // Moves with no button down, so the brush has to show while hovering and not just during a
    // stroke.
    Move(PixelAtUV(0.5, 0.5));
    EXPECT_GT(TilesOf(Brush), 0);
}
