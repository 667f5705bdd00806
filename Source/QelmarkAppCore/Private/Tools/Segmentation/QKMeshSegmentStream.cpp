// The stream modes: a tracker session of the segmentation service follows the object through views
// captured in a centred square of the viewport. The first frame is prompted by the box (and
// markers) or by the current selection, found again in the frame by its highlight colour; later
// frames are propagated by the tracker. Every frame's mask is mapped with the view that frame was
// captured with and added to the working set; stream edits make no undo records. At most one frame
// is in flight (the busy flag).

#include "Tools/Segmentation/QKMeshSegmentTool.h"

#include "QKMeshSegmentImage.h"

#include "Logging/Log.h"
#include "MeshScene/DynamicMeshSO.h"
#include "Misc/DateTime.h"
#include "RuntimeToolsFramework/ZVViewportCaptureProvider.h"
#include "Sam3CppSubsystem.h"
#include "UObject/WeakObjectPtr.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>

namespace
{
// Drives a tracker session frame by frame. BeginStream captures the first frame and
// BeginTrackerSession opens the session with it; AddCapture then captures each later frame and
// SubmitStreamFrame sends it on; both kinds of answer end in ApplyStreamMaskToSelection. A frame
// carries its own view, origin and factor into the callbacks, so a late answer is still mapped as
// it was captured. The busy flag is raised before a capture is queued, and whichever step ends the
// frame must lower it. SessionId ties answers to their session, and EndStream resets this shared
// state.
UQKMeshSegmentTool* Resolve(const TWeakObjectPtr<UQKMeshSegmentTool>& Weak)
{
    UQKMeshSegmentTool* Tool = Weak.Get();
    return Tool && !Tool->HasShutDown() ? Tool : nullptr;
}

// The steady clock is used because changes to the system time do not affect it.
double SecondsSince(std::chrono::steady_clock::time_point Start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

// Any setting other than the two named ones selects the tiny SAM 2.1 model.
ESam3Model TrackerModel(EQKStreamModel Model)
{
    switch (Model)
    {
    case EQKStreamModel::SAM3:
        return ESam3Model::SAM3_Visual;
    case EQKStreamModel::EdgeTAM:
        return ESam3Model::EdgeTAM;
    default:
        return ESam3Model::SAM2_1_HieraTiny;
    }
}

/** The selection highlight's colour range: strongly red, little blue. */
bool IsHighlightPixel(const uint8* BGRA)
{
    // Bytes are in blue, green, red order. An orange of R 255, G 160, B 40 passes; pure red fails,
    // because green must exceed blue by more than 20.
    const int32 B = BGRA[0], G = BGRA[1], R = BGRA[2];
    return R >= 180 && B <= 100 && R > G + 30 && G > B + 20;
}
} // namespace

bool UQKMeshSegmentTool::ComputeStreamCropRect(int32 ViewportW, int32 ViewportH, FIntRect& OutRect) const
{
    // The side is 80% of the height, or the full width if that is smaller. A 1920 × 1080 viewport
    // gives 864, so Half is 432 and the square spans 528 to 1392 across and 108 to 972 down.
    const int32 Half = std::min(int32(std::floor(0.8 * ViewportH)), ViewportW) / 2;
    const int32 CX = ViewportW / 2, CY = ViewportH / 2;
    OutRect = FIntRect(std::clamp(CX - Half, 0, ViewportW), std::clamp(CY - Half, 0, ViewportH), std::clamp(CX + Half, 0, ViewportW),
                       std::clamp(CY + Half, 0, ViewportH));
    // False for a viewport too small to hold a square, for example one of zero size.
    return OutRect.Width() > 0 && OutRect.Height() > 0;
}

// The caller must have raised the busy flag. Failures here lower it again; once OnFrame is called,
// that duty passes to OnFrame.
void UQKMeshSegmentTool::CaptureStreamFrame(std::function<void(const FQKStreamFrame&)> OnFrame, bool bKeepSelection)
{
    TWeakObjectPtr<UQKMeshSegmentTool> Weak(this);
    QueueViewportCapture(
        [Weak, OnFrame = std::move(OnFrame)]() mutable {
            UQKMeshSegmentTool* Tool = Resolve(Weak);
            IZVViewportCaptureProvider* Provider = IZVViewportCaptureProvider::GetCurrent();
            if (!Tool || !Provider)
            {
                if (Tool)
                    Tool->bStreamBusy = false;
                return;
            }
            // Worked out when the capture runs rather than when it was queued, so it follows the
            // view size at that moment.
            FIntRect Crop;
            const FIntRect ViewRect = Tool->CurrentView.ViewRect;
            if (!Tool->ComputeStreamCropRect(ViewRect.Width(), ViewRect.Height(), Crop))
            {
                Tool->bStreamBusy = false;
                return;
            }
            Provider->RequestViewportCapture(
                [Weak, OnFrame = std::move(OnFrame)](std::vector<FColor> Pixels, const FIntRect& Rect, FIntPoint) {
                    UQKMeshSegmentTool* Live = Resolve(Weak);
                    if (!Live)
                        return;
                    FQKStreamFrame Frame;
                    Frame.View = Live->CurrentView;
                    if (Live->PrepareStreamFrame(Pixels, Rect, Frame))
                        OnFrame(Frame);
                    else
                        Live->bStreamBusy = false;
                },
                Crop);
        },
        bKeepSelection);
}

bool UQKMeshSegmentTool::PrepareStreamFrame(const std::vector<FColor>& Pixels, const FIntRect& Rect, FQKStreamFrame& Frame) const
{
    const int32 W = Rect.Width(), H = Rect.Height();
    if (!Settings || W <= 2 || H <= 2 || Pixels.size() < size_t(W) * size_t(H))
        return false;
    // The first part is the smallest whole factor that brings the longer side to 1024 or less: 864
    // gives 1, and 1500 gives 2523 / 1024 = 2. The user's Downsample multiplies it, so 1500 with a
    // setting of 2 is reduced by 4 to 375. The result divides below and must be at least 1.
    const int32 Factor = std::max(1, (std::max(W, H) + 1023) / 1024) * int32(Settings->Downsample);
    // Rounding down drops leftover columns and rows: 865 at factor 2 gives 432 and reads 864. This
    // keeps the block inside Pixels, as DownsampleSegmentImage requires.
    const FIntPoint Size(W / Factor, H / Factor);
    if (Size.X <= 0 || Size.Y <= 0)
        return false;
    Frame.Origin = Rect.Min;
    Frame.Factor = Factor;
    Frame.Size = Size;
    // Pixels already holds just the crop, so reading starts at its corner; Frame.Origin keeps the
    // crop's place in the viewport for the mapping.
    QK::DownsampleSegmentImage(Pixels, W, FIntPoint(0, 0), Factor, Size, Frame.Image);
    return true;
}

void UQKMeshSegmentTool::BeginStream()
{
    if (!Settings || (Settings->MainMode != EQKMeshSegmentMode::StreamAuto && Settings->MainMode != EQKMeshSegmentMode::StreamManual) ||
        bStreamActive || bStreamBusy)
        return;
    // A drawn box takes precedence. Without one the current selection is the prompt, so it must
    // not be empty.
    const bool bSeedPath = !bHasBox;
    if (bSeedPath && SelectedTriangles.empty())
        return;
    if (!bViewValid || !USam3CppSubsystem::Get())
        return;
    // Zero stands for the opening frame; AddCapture counts up before sending, so the first
    // propagated frame is number 1.
    StreamFrameCount = 0;
    StreamStartDirection = LastCaptureDirection = GetCameraForward();
    bStreamBusy = true;
    TWeakObjectPtr<UQKMeshSegmentTool> Weak(this);
    // The seed path keeps the highlight visible, because BeginTrackerSession finds the selection
    // by that colour. The box path hides it.
    CaptureStreamFrame(
        [Weak, bSeedPath](const FQKStreamFrame& Frame) {
            if (UQKMeshSegmentTool* Tool = Resolve(Weak))
                Tool->BeginTrackerSession(Frame, bSeedPath);
        },
        bSeedPath);
}

// Opens the session with one of two prompts: a mask built from highlight pixels, or the box with
// any markers that fall inside the frame. If neither is usable, it lowers the busy flag and no
// session starts.
void UQKMeshSegmentTool::BeginTrackerSession(const FQKStreamFrame& Frame, bool bSeedPath)
{
    USam3CppSubsystem* Service = USam3CppSubsystem::Get();
    if (!Service || !IZVViewportCaptureProvider::GetCurrent() || !Settings)
    {
        bStreamBusy = false;
        return;
    }
    FSam3SessionParams Params;
    Params.Model = TrackerModel(Settings->StreamModel);
    FBox2f Box;
    if (bSeedPath)
    {
        // The seed has one byte per pixel while the image has four, hence the different indexing
        // below.
        std::vector<uint8> Seed(size_t(Frame.Size.X) * size_t(Frame.Size.Y), 0);
        int32 Foreground = 0;
        for (size_t Pixel = 0; Pixel < Seed.size(); ++Pixel)
            if (IsHighlightPixel(&Frame.Image.RawData[Pixel * 4]))
            {
                Seed[Pixel] = 255;
                ++Foreground;
            }
        // Too few highlighted pixels to serve as a prompt, for instance when the selection lies
        // outside the captured square.
        if (Foreground < 4)
        {
            UE_LOG(LogTemp, Warning, "QKMeshSegment Stream: mask-seed path produced %d foreground pixels; aborting", Foreground);
            bStreamBusy = false;
            return;
        }
        UE_LOG(LogTemp, Display, "QKMeshSegment Stream: mask-seed BeginSession (%dx%d, %d fg px)", Frame.Size.X, Frame.Size.Y, Foreground);
        Params.InitialMask = std::move(Seed);
        Params.InitialMaskWidth = Frame.Size.X;
        Params.InitialMaskHeight = Frame.Size.Y;
    }
    else
    {
        FIntRect Crop;
        const FIntRect ViewRect = CurrentView.ViewRect;
        if (!ComputeStreamCropRect(ViewRect.Width(), ViewRect.Height(), Crop))
        {
            bStreamBusy = false;
            return;
        }
        // One scale serves both axes because the crop is square. With an 864 wide crop reduced to
        // 432, S is 0.5, and a box edge at X = 700 with the crop starting at 528 lands on 86.
        const float S = float(Frame.Size.X) / float(Crop.Width());
        const auto FX = [&](float X) { return std::clamp((X - float(Crop.Min.X)) * S, 0.0f, float(Frame.Size.X)); };
        const auto FY = [&](float Y) { return std::clamp((Y - float(Crop.Min.Y)) * S, 0.0f, float(Frame.Size.Y)); };
        const float X0 = FX(std::min(BoxStart.X, BoxEnd.X)), X1 = FX(std::max(BoxStart.X, BoxEnd.X));
        const float Y0 = FY(std::min(BoxStart.Y, BoxEnd.Y)), Y1 = FY(std::max(BoxStart.Y, BoxEnd.Y));
        // Also catches a box outside the square, whose edges the clamp has pushed together.
        if (X1 - X0 < 2.0f || Y1 - Y0 < 2.0f)
        {
            bStreamBusy = false;
            return;
        }
        Box = FBox2f(FVector2f(X0, Y0), FVector2f(X1, Y1));
        // Without a target actor the session starts from the box alone.
        if (TargetSO && TargetSO->GetActor())
        {
            const auto AddPoints = [&](const std::vector<FQKSegmentMarker>& Markers, std::vector<FVector2f>& Out) {
                for (const FQKSegmentMarker& Marker : Markers)
                {
                    FVector2f Pixel;
                    if (!ProjectMarker(Marker, Frame.View, Pixel))
                        continue;
                    const FVector2f Point((Pixel.X - float(Frame.Origin.X)) / float(Frame.Factor),
                                          (Pixel.Y - float(Frame.Origin.Y)) / float(Frame.Factor));
                    // A marker off the frame is left out, not moved to its border as box edges
                    // are.
                    if (Point.X >= 0 && Point.Y >= 0 && Point.X < float(Frame.Size.X) && Point.Y < float(Frame.Size.Y))
                        Out.push_back(Point);
                }
            };
            AddPoints(PositiveMarkers, Params.PositivePoints);
            AddPoints(NegativeMarkers, Params.NegativePoints);
        }
    }
    UE_LOG(LogTemp, Display, "QKMeshSegment Stream: submitting frame 0 (%dx%d) to BeginSession", Frame.Size.X, Frame.Size.Y);
    const auto Submitted = std::chrono::steady_clock::now();
    TWeakObjectPtr<UQKMeshSegmentTool> Weak(this);
    // The id is known only once BeginSession returns; an answer for a session that has been ended
    // meanwhile must not bring the stream back.
    auto Id = std::make_shared<int32>(-1);
    SessionId = Service->BeginSession(Frame.Image, Box, Params,
                                      [Weak, Frame, Submitted, Id](bool bSuccess, int32, const FSam3SegmentResult& Result) {
                                          UE_LOG(LogTemp, Display, "QKMeshSegment Stream: frame 0 returned (success=%d) in %.3fs",
                                                 int32(bSuccess), SecondsSince(Submitted));
                                          UQKMeshSegmentTool* Tool = Resolve(Weak);
                                          // The busy flag is left alone here: EndStream has
                                          // already lowered it, and a newer session may have
                                          // raised it again.
                                          if (!Tool || Tool->SessionId != *Id)
                                              return;
                                          Tool->bStreamBusy = false;
                                          // With no first frame there is nothing to track, so the
                                          // id is dropped and BeginStream can be called again.
                                          if (!bSuccess)
                                          {
                                              Tool->SessionId = -1;
                                              Tool->bStreamActive = false;
                                              return;
                                          }
                                          Tool->bStreamActive = true;
                                          // Uses the direction stored when the stream was started,
                                          // since the camera may have turned while the service
                                          // worked.
                                          Tool->LastCaptureDirection = Tool->StreamStartDirection;
                                          // Only the first mask is used. An empty answer adds
                                          // nothing, but the stream is active all the same.
                                          if (!Result.Masks.empty())
                                              Tool->ApplyStreamMaskToSelection(Result.Masks.front().ToImage(), Frame);
                                      });
    *Id = SessionId;
}

void UQKMeshSegmentTool::AddCapture()
{
    USam3CppSubsystem* Service = USam3CppSubsystem::Get();
    // A call made while a frame is in flight is ignored, not queued.
    if (!bStreamActive || bStreamBusy || SessionId == -1 || !Service || !Service->IsSessionActive(SessionId))
        return;
    // Not taken back if the capture fails, so frame numbers in the log can have gaps.
    ++StreamFrameCount;
    bStreamBusy = true;
    TWeakObjectPtr<UQKMeshSegmentTool> Weak(this);
    CaptureStreamFrame(
        [Weak](const FQKStreamFrame& Frame) {
            if (UQKMeshSegmentTool* Tool = Resolve(Weak))
                Tool->SubmitStreamFrame(Frame);
        },
        false);
}

void UQKMeshSegmentTool::SubmitStreamFrame(const FQKStreamFrame& Frame)
{
    USam3CppSubsystem* Service = USam3CppSubsystem::Get();
    // The session may have ended while the capture was under way.
    if (!Service || !Service->IsSessionActive(SessionId))
    {
        bStreamBusy = false;
        return;
    }
    // Read at submission but stored only when the answer succeeds, so a failed frame does not
    // count as the last captured direction.
    const FVector3d Direction = GetCameraForward();
    const int32 Index = StreamFrameCount;
    UE_LOG(LogTemp, Display, "QKMeshSegment Stream: submitting frame %d (%dx%d) to PropagateFrame", Index, Frame.Size.X, Frame.Size.Y);
    const auto Submitted = std::chrono::steady_clock::now();
    TWeakObjectPtr<UQKMeshSegmentTool> Weak(this);
    // A copy of the id, so the answer can tell whether its session is still the current one.
    const int32 Session = SessionId;
    Service->PropagateFrame(Session, Frame.Image, [Weak, Frame, Direction, Index, Session, Submitted](bool bSuccess, const FSam3SegmentResult& Result) {
        UE_LOG(LogTemp, Display, "QKMeshSegment Stream: frame %d returned (success=%d) in %.3fs", Index, int32(bSuccess),
               SecondsSince(Submitted));
        UQKMeshSegmentTool* Tool = Resolve(Weak);
        if (!Tool || Tool->SessionId != Session)
            return;
        Tool->bStreamBusy = false;
        // Unlike a failed first frame, this costs only the one frame: the session stays open and
        // another capture can follow.
        if (!bSuccess)
            return;
        Tool->LastCaptureDirection = Direction;
        if (!Result.Masks.empty())
            Tool->ApplyStreamMaskToSelection(Result.Masks.front().ToImage(), Frame);
    });
}

// Inserts straight into the working set, so triangles gather over the frames and none are removed.
// A mask of another size is ignored, because the frame's coordinates would not fit it.
void UQKMeshSegmentTool::ApplyStreamMaskToSelection(const FImage& Mask, const FQKStreamFrame& Frame)
{
    if (Mask.SizeX < 1 || Mask.SizeY < 1 || Mask.SizeX != Frame.Size.X || Mask.SizeY != Frame.Size.Y)
        return;
    const auto Start = std::chrono::steady_clock::now();
    MasksToTriangles({&Mask}, Frame.View, Frame.Origin, Frame.Factor, Frame.Size, SelectedTriangles);
    const double Compute = SecondsSince(Start);
    const auto SyncStart = std::chrono::steady_clock::now();
    SyncSelectionToObject();
    UE_LOG(LogTemp, Display, "QKMeshSegment Stream: ApplyStreamMaskToSelection total=%.3fs compute=%.3fs sync=%.3fs (%d tris selected)",
           SecondsSince(Start), Compute, SecondsSince(SyncStart), int32(SelectedTriangles.size()));
}

// May be called with no session open; the remaining state is reset either way.
void UQKMeshSegmentTool::EndStream()
{
    USam3CppSubsystem* Service = USam3CppSubsystem::Get();
    if (Service && SessionId != -1)
        Service->EndSession(SessionId);
    // From here on, answers still under way no longer match and are dropped by their callbacks.
    SessionId = -1;
    bStreamActive = bStreamBusy = false;
    StreamFrameCount = 0;
    // A capture left in the queue could otherwise still deliver its frame and open a session after
    // the stream has ended.
    CancelPendingCapture();
    // With the box gone, the next BeginStream starts from the selection unless a new box is drawn.
    bHasBox = bDraggingBox = false;
}
