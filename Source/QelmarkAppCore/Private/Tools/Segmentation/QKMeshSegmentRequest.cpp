// One-shot segmentation: capture the viewport with the highlight hidden, crop and downsample it
// around the object, send it with the text prompt or the box and markers, and turn the answered
// masks into a replace, add or subtract of the working set, recorded as one undo step. Every
// failure after the request started clears the in-flight flag so the user can try again.

#include "Tools/Segmentation/QKMeshSegmentTool.h"

#include "InteractiveToolManager.h"
#include "Logging/Log.h"
#include "MeshScene/DynamicMeshSO.h"
#include "RuntimeToolsFramework/ZVViewportCaptureProvider.h"
#include "Sam3CppSubsystem.h"
#include "Tools/Common/QKServiceProblems.h"
#include "UObject/WeakObjectPtr.h"

#include <algorithm>

// Carries one request through a chain of callbacks: RunSegmentation queues a capture,
// OnOneShotCapture prepares the picture, SendSegmentRequest passes it to the service, and
// OnSegmentResult stores the masks and hands them to ApplyMasksToSelection. The callbacks hold the
// tool weakly and do nothing once it has ended. Crop origin, downsample factor, image size and
// capture view stay in members, and both the request and the mapping of its answer read them, so
// they must describe the same picture throughout. The in-flight flag keeps a second run from
// starting in between.
#define LOCTEXT_NAMESPACE "UQKMeshSegmentTool"

namespace
{
/** The tool while it runs; answers that arrive after it ended find nothing. */
UQKMeshSegmentTool* Resolve(const TWeakObjectPtr<UQKMeshSegmentTool>& Weak)
{
    UQKMeshSegmentTool* Tool = Weak.Get();
    return Tool && !Tool->HasShutDown() ? Tool : nullptr;
}

// Uses the same codes as ApplyMasksToSelection: 1 adds, 2 subtracts, anything else replaces. The
// text labels the recorded selection change.
FText OperationText(uint8 Operation)
{
    switch (Operation)
    {
    case 1:
        return LOCTEXT("SegmentAdd", "Segment (Add)");
    case 2:
        return LOCTEXT("SegmentSubtract", "Segment (Subtract)");
    default:
        return LOCTEXT("Segment", "Segment");
    }
}
} // namespace

void UQKMeshSegmentTool::RunSegmentation(uint8 Operation)
{
    // Add and subtract need an existing working set, while replace may start from nothing.
    if (!Settings || bSegmentInFlight || (Operation != 0 && SelectedTriangles.empty()))
        return;
    // Kept in a member because the answer arrives long after this call returns. The check above
    // stops it changing under a running request.
    PendingOperation = Operation;
    const FText Missing = QK::DescribeMissingForService(QK::EQKService::Segmentation);
    if (!Missing.IsEmpty())
    {
        GetToolManager()->DisplayMessage(QK::FormatServiceFailure(LOCTEXT("AISelect", "AI Select"), Missing), EToolMessageLevel::UserError);
        return;
    }
    USam3CppSubsystem* Service = USam3CppSubsystem::Get();
    if (!Service || Service->IsBusy())
        return;
    // Bounds mode needs a box and Prompt mode needs text; any other mode passes.
    if (Settings->MainMode == EQKMeshSegmentMode::Bounds ? !bHasBox
                                                        : Settings->MainMode == EQKMeshSegmentMode::Prompt && Settings->Prompt.empty())
        return;
    // Raised only after the last early return, so the refusals above have nothing to undo.
    bSegmentInFlight = true;
    TWeakObjectPtr<UQKMeshSegmentTool> Weak(this);
    // The final false asks for the highlight to be hidden; the stream's seed capture passes true
    // instead.
    QueueViewportCapture(
        [Weak]() {
            // The capture runs later, so the tool, the service and the provider are looked up
            // again here.
            UQKMeshSegmentTool* Tool = Resolve(Weak);
            if (!Tool)
                return;
            IZVViewportCaptureProvider* Provider = IZVViewportCaptureProvider::GetCurrent();
            if (!USam3CppSubsystem::Get() || !Provider)
            {
                Tool->bSegmentInFlight = false;
                return;
            }
            Provider->RequestViewportCapture(
                [Weak](std::vector<FColor> Pixels, const FIntRect& Rect, FIntPoint) {
                    if (UQKMeshSegmentTool* Live = Resolve(Weak))
                        Live->OnOneShotCapture(std::move(Pixels), FIntPoint(Rect.Width(), Rect.Height()));
                },
                FIntRect());
        },
        false);
}

void UQKMeshSegmentTool::OnOneShotCapture(std::vector<FColor> Pixels, FIntPoint Size)
{
    if (!bSegmentInFlight)
        return; // cancelled meanwhile
    if (!PrepareCaptureImage(Pixels, Size) || SegmentImage.SizeX <= 0 || SegmentImage.SizeY <= 0)
    {
        bSegmentInFlight = false;
        return;
    }
    SendSegmentRequest();
}

// Prompt mode sends text and accepts several masks above a minimum score. Other modes send a box
// with optional markers and ask for a single mask.
void UQKMeshSegmentTool::SendSegmentRequest()
{
    USam3CppSubsystem* Service = USam3CppSubsystem::Get();
    if (!Service || !Settings)
    {
        bSegmentInFlight = false;
        return;
    }
    FSam3SegmentRequest Request;
    if (Settings->MainMode == EQKMeshSegmentMode::Prompt)
    {
        Request.Model = ESam3Model::SAM3_Full;
        Request.PromptMode = ESam3PromptMode::PCS;
        Request.TextPrompt = Settings->Prompt;
        Request.bMultimask = true;
        Request.MinScore = Settings->MinConfidence;
    }
    else
    {
        Request.Model = ESam3Model::SAM3_Visual;
        Request.PromptMode = ESam3PromptMode::PVS;
        Request.bMultimask = false;
        // Converts viewport pixels to pixels of the cropped, reduced image. With crop origin 200,
        // factor 2 and image width 400, X = 700 becomes 250, while X = 1100 would be 450 and is
        // clamped to 400.
        const auto ToImageX = [&](float X) { return std::clamp((X - float(CropOrigin.X)) / float(DownsampleFactor), 0.0f, float(ImageSize.X)); };
        const auto ToImageY = [&](float Y) { return std::clamp((Y - float(CropOrigin.Y)) / float(DownsampleFactor), 0.0f, float(ImageSize.Y)); };
        // The box may have been dragged in any direction, so its corners are sorted first.
        const float X0 = ToImageX(std::min(BoxStart.X, BoxEnd.X)), X1 = ToImageX(std::max(BoxStart.X, BoxEnd.X));
        const float Y0 = ToImageY(std::min(BoxStart.Y, BoxEnd.Y)), Y1 = ToImageY(std::max(BoxStart.Y, BoxEnd.Y));
        // A box wholly outside the crop collapses to zero width or height in the clamp and ends
        // here. So does a tiny one: 7 viewport pixels at factor 4 are only 1.75 image pixels.
        if (X1 - X0 < 2.0f || Y1 - Y0 < 2.0f)
        {
            bSegmentInFlight = false;
            return;
        }
        Request.bUseBox = true;
        Request.Box = {X0, Y0, X1, Y1};
        const auto AddPoints = [&](const std::vector<FQKSegmentMarker>& Markers, std::vector<FVector2f>& Out) {
            for (const FQKSegmentMarker& Marker : Markers)
            {
                FVector2f Pixel;
                // Projects with the view of the capture, so markers match the picture even if the
                // camera has moved since.
                if (!ProjectMarker(Marker, CaptureView, Pixel))
                    continue;
                const FVector2f Point((Pixel.X - float(CropOrigin.X)) / float(DownsampleFactor),
                                      (Pixel.Y - float(CropOrigin.Y)) / float(DownsampleFactor));
                // Markers outside the image are dropped rather than clamped, since a clamped point
                // would mark a pixel the user did not choose.
                if (Point.X >= 0 && Point.Y >= 0 && Point.X < float(ImageSize.X) && Point.Y < float(ImageSize.Y))
                    Out.push_back(Point);
            }
        };
        AddPoints(PositiveMarkers, Request.PositivePoints);
        AddPoints(NegativeMarkers, Request.NegativePoints);
    }
    TWeakObjectPtr<UQKMeshSegmentTool> Weak(this);
    Service->RequestSegment(SegmentImage, Request, [Weak](bool bSuccess, const FSam3SegmentResult& Result) {
        if (UQKMeshSegmentTool* Tool = Resolve(Weak))
            Tool->OnSegmentResult(bSuccess, Result);
    });
}

// Lowers the flag and drops the old masks before looking at the outcome, so each exit leaves the
// tool ready for another run. A failure does not touch the working set.
void UQKMeshSegmentTool::OnSegmentResult(bool bSuccess, const FSam3SegmentResult& Result)
{
    bSegmentInFlight = false;
    Masks.clear();
    if (!bSuccess)
    {
        GetToolManager()->DisplayMessage(QK::FormatServiceFailure(LOCTEXT("AISelect", "AI Select"),
                                                                  QK::DescribeServiceFailure(QK::EQKService::Segmentation)),
                                         EToolMessageLevel::UserError);
        return;
    }
    LastMaskCount = int32(Result.Masks.size());
    LastDroppedMaskCount = Result.NumFiltered;
    // An answer without masks changes no triangles, even for a replace.
    if (Result.Masks.empty())
        return;
    // The tint below goes into this copy; SegmentImage stays as it was sent.
    CaptureImage = SegmentImage;
    for (const FSam3Mask& Mask : Result.Masks)
        if (Mask.Width == ImageSize.X && Mask.Height == ImageSize.Y)
        {
            // Checked again after conversion because the tint loop indexes each mask by ImageSize.
            FImage Image = Mask.ToImage();
            if (Image.SizeX == ImageSize.X && Image.SizeY == ImageSize.Y)
                Masks.push_back({std::move(Image), Mask.Score});
        }
    // Tint what the model found, so the capture plane shows it.
    const size_t Pixels = size_t(ImageSize.X) * size_t(ImageSize.Y);
    if (CaptureImage.RawData.size() >= Pixels * 4)
        for (size_t Pixel = 0; Pixel < Pixels; ++Pixel)
        {
            const bool bInside = std::any_of(Masks.begin(), Masks.end(), [&](const FQKSegmentMask& M) { return M.Mask.RawData[Pixel] != 0; });
            if (!bInside)
                continue;
            uint8* Texel = &CaptureImage.RawData[Pixel * 4];
            // Halves blue and green and lifts red into the upper half, without overflow: white
            // (255, 255, 255) becomes 127, 127, 255 and black becomes 0, 0, 128.
            Texel[0] = uint8(Texel[0] / 2);
            Texel[1] = uint8(Texel[1] / 2);
            Texel[2] = uint8(128 + Texel[2] / 2);
        }
    UpdateCaptureTexture();
    UpdateCapturePlaneMesh();
    UpdateCapturePlaneVisibility();
    ApplyMasksToSelection();
}

void UQKMeshSegmentTool::ApplyMasksToSelection()
{
    // Holds pointers into Masks, which must not change until the mapping is done.
    std::vector<const FImage*> Images;
    for (const FQKSegmentMask& Mask : Masks)
        if (Mask.Mask.SizeX == ImageSize.X && Mask.Mask.SizeY == ImageSize.Y)
            Images.push_back(&Mask.Mask);
    std::unordered_set<int32> Found;
    MasksToTriangles(Images, CaptureView, CropOrigin, DownsampleFactor, ImageSize, Found);
    // Only a hint, the operation still runs: a replace that found nothing empties the working set,
    // while add and subtract leave it unchanged.
    if (Found.empty())
        UE_LOG(LogTemp, Display, "Mask did not include any triangles - try adding a positive marker point");
    // Must be taken before the edit, as it is the undo side of the recorded change.
    std::vector<int32> Before = GetSortedSelection();
    if (PendingOperation == 1)
        SelectedTriangles.insert(Found.begin(), Found.end());
    else if (PendingOperation == 2)
        for (int32 Triangle : Found)
            SelectedTriangles.erase(Triangle);
    else
        SelectedTriangles = std::move(Found);
    SyncSelectionToObject();
    EmitSelectionChange(std::move(Before), GetSortedSelection(), OperationText(PendingOperation));
}

#undef LOCTEXT_NAMESPACE
