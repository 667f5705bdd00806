// The segmentation tool's captures: the timing that hides the selection highlight and the capture
// plane until the viewport has been read, the crop around the object and the downsampled image the
// model sees, the capture plane that shows that image in front of the camera, and the marker
// visibility test shared by requests and the overlay.

#include "Tools/Segmentation/QKMeshSegmentTool.h"

#include "QKMeshSegmentImage.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "Engine/Texture2D.h"
#include "Engine/World.h"
#include "FrameworkUI/ZVPreviewMeshSetup.h"
#include "Materials/Material.h"
#include "MeshScene/DynamicMeshSO.h"
#include "PreviewMesh.h"
#include "Spatial/DynamicMeshAABBTree3.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
using UE::Geometry::FDynamicMesh3;
using UE::Geometry::FDynamicMeshAABBTree3;

// Distance from the camera to the capture plane. The quad's size and its placement both use it,
// and they must agree for the image to line up with the view.
constexpr double PlaneDistance = 20.0;
const FName CaptureTextureParameter("BaseColor");
} // namespace

// Averages each Factor by Factor block of the source into one opaque BGRA texel. The caller must
// ensure that Factor is positive and that the blocks lie inside Pixels, since nothing is checked
// here.
void QK::DownsampleSegmentImage(const std::vector<FColor>& Pixels, int32 RowWidth, FIntPoint Origin, int32 Factor, FIntPoint Size,
                                FImage& Out)
{
    Out.Init(Size.X, Size.Y, ERawImageFormat::BGRA8, EGammaSpace::sRGB);
    const int32 Area = Factor * Factor;
    for (int32 Y = 0; Y < Size.Y; ++Y)
        for (int32 X = 0; X < Size.X; ++X)
        {
            int32 Sum[3] = {0, 0, 0};
            for (int32 DY = 0; DY < Factor; ++DY)
            {
                // Rows step by the full viewport width, not the crop's. With Origin (10, 5),
                // Factor 2 and texel (3, 1), the block starts at column 16 of row 7.
                const FColor* Row = &Pixels[size_t(Origin.Y + Y * Factor + DY) * size_t(RowWidth) + size_t(Origin.X + X * Factor)];
                for (int32 DX = 0; DX < Factor; ++DX)
                {
                    Sum[0] += Row[DX].B;
                    Sum[1] += Row[DX].G;
                    Sum[2] += Row[DX].R;
                }
            }
            uint8* Texel = &Out.RawData[(size_t(Y) * size_t(Size.X) + size_t(X)) * 4];
            // Integer division rounds down: a 2 by 2 block summing to 1019 gives 254.
            Texel[0] = uint8(Sum[0] / Area);
            Texel[1] = uint8(Sum[1] / Area);
            Texel[2] = uint8(Sum[2] / Area);
            Texel[3] = 255;
        }
}

// ---- Timing ---------------------------------------------------------------------------------------

void UQKMeshSegmentTool::QueueViewportCapture(std::function<void()> Callback, bool bKeepSelection)
{
    // Zero starts the countdown that OnTick advances; a negative counter means that no capture is
    // running. Queuing again restarts the count and replaces a callback that has not yet run.
    CaptureCounter = 0;
    PendingCapture = std::move(Callback);
    bKeepSelectionVisible = bKeepSelection;
    // The highlight and the plane are hidden now but the callback runs from a tick, which gives
    // the viewport a chance to draw without them.
    if (!bKeepSelection && TargetSO)
        (void)TargetSO->DisableElementSelection();
    if (CapturePlane)
        CapturePlane->SetVisible(false);
}

void UQKMeshSegmentTool::OnTick(float DeltaTime)
{
    (void)DeltaTime;
    if (CaptureCounter < 0)
        return;
    if (CaptureCounter == CaptureCallTick && PendingCapture)
    {
        // The callback is moved out before it runs, so it can queue another capture without
        // replacing the function being executed, and it cannot run twice.
        std::function<void()> Run = std::move(PendingCapture);
        PendingCapture = nullptr;
        Run();
    }
    // The callback may have ended the capture (a mode change, a cancel) or queued another.
    if (CaptureCounter < 0)
        return;
    // The capture stays open after the callback until the end tick, and only then do the highlight
    // and plane return.
    if (++CaptureCounter >= CaptureEndTick)
        FinishCapture();
}

// The counter must be negative before the visibility update, which keeps the plane hidden during a
// capture. The keep flag is read before it is reset, so a highlight that was never hidden is not
// restored.
void UQKMeshSegmentTool::FinishCapture()
{
    CaptureCounter = -1;
    PendingCapture = nullptr;
    if (!bKeepSelectionVisible)
        RestoreSelectionDisplay();
    bKeepSelectionVisible = false;
    UpdateCapturePlaneVisibility();
}

// Drops the waiting callback without calling it and restores the display. With no capture running
// it returns at once and leaves bSegmentInFlight as it was.
void UQKMeshSegmentTool::CancelPendingCapture()
{
    if (CaptureCounter < 0)
        return;
    FinishCapture();
    bSegmentInFlight = false;
}

// Element selection is enabled first, then the tool's own SelectedTriangles set is applied to the
// target again.
void UQKMeshSegmentTool::RestoreSelectionDisplay()
{
    if (!TargetSO)
        return;
    TargetSO->EnableElementSelection();
    if (!SelectedTriangles.empty())
        TargetSO->ModifyTriangleSelectionFromSet(SelectedTriangles, false);
}

// ---- Crop and image -------------------------------------------------------------------------------

bool UQKMeshSegmentTool::ComputeCaptureRect(int32 ViewportW, int32 ViewportH, FIntRect& OutRect) const
{
    // The rectangle comes from the current camera and view, so without a valid view there is
    // nothing to project with and the caller has to choose another crop.
    if (!TargetSO || !TargetSO->GetActor() || !bViewValid)
        return false;
    const FTransform Transform = TargetSO->GetTransform();
    const FVector Eye = CameraState.Position;
    const FVector Forward = CameraState.Forward();
    // The limits start reversed and far apart, so the first projected vertex sets all four.
    double MinX = 1e300, MinY = 1e300, MaxX = -1e300, MaxY = -1e300;
    bool bAny = false;
    TargetSO->ProcessMesh([&](const FDynamicMesh3& Mesh) {
        for (int32 V = 0; V < Mesh.MaxVertexID(); ++V)
        {
            if (!Mesh.IsVertex(V))
                continue;
            const FVector World = Transform.TransformPosition(Mesh.GetVertex(V));
            // Vertices level with or behind the eye have no meaningful pixel position and would
            // stretch the rectangle wrongly, so they are left out.
            if (((World - Eye) | Forward) <= 0.0)
                continue;
            const FVector2D Pixel = CurrentView.WorldToPixel(World);
            MinX = std::min(MinX, Pixel.X);
            MaxX = std::max(MaxX, Pixel.X);
            MinY = std::min(MinY, Pixel.Y);
            MaxY = std::max(MaxY, Pixel.Y);
            bAny = true;
        }
    });
    if (!bAny)
        return false;
    // In Bounds mode the crop grows to hold the user's box even where it reaches past the object.
    // Both corners enter each minimum and maximum, so the drag direction does not matter.
    if (Settings && Settings->MainMode == EQKMeshSegmentMode::Bounds && bHasBox)
    {
        MinX = std::min({MinX, double(BoxStart.X), double(BoxEnd.X)});
        MaxX = std::max({MaxX, double(BoxStart.X), double(BoxEnd.X)});
        MinY = std::min({MinY, double(BoxStart.Y), double(BoxEnd.Y)});
        MaxY = std::max({MaxY, double(BoxStart.Y), double(BoxEnd.Y)});
    }
    // The margin is a tenth of the extent but at least 32 pixels: 1000 pixels wide gives 100,
    // while 200 gives 32 rather than 20.
    const double MarginX = std::max(0.1 * (MaxX - MinX), 32.0);
    const double MarginY = std::max(0.1 * (MaxY - MinY), 32.0);
    const auto Clamp = [](double Value, int32 Limit) { return int32(std::clamp(Value, 0.0, double(Limit))); };
    OutRect = FIntRect(Clamp(std::floor(MinX - MarginX), ViewportW), Clamp(std::floor(MinY - MarginY), ViewportH),
                       Clamp(std::ceil(MaxX + MarginX), ViewportW), Clamp(std::ceil(MaxY + MarginY), ViewportH));
    // Each side must have at least 4 pixels, because PrepareCaptureImage rounds it down to a
    // multiple of 4 and a smaller one would become zero.
    return OutRect.Width() > 3 && OutRect.Height() > 3;
}

// Returns false before changing any stored state, so a failed capture leaves the previous image,
// crop and view consistent with each other.
bool UQKMeshSegmentTool::PrepareCaptureImage(const std::vector<FColor>& Pixels, FIntPoint CapturedSize)
{
    if (!bViewValid || CapturedSize.X <= 0 || CapturedSize.Y <= 0 ||
        Pixels.size() < size_t(CapturedSize.X) * size_t(CapturedSize.Y))
        return false;
    // When no usable crop around the object can be found, the whole viewport is taken.
    FIntRect Crop;
    if (!ComputeCaptureRect(CapturedSize.X, CapturedSize.Y, Crop))
        Crop = FIntRect(0, 0, CapturedSize.X, CapturedSize.Y);
    // Rounding down to a multiple of 4 lets a factor of 1, 2 or 4 divide the crop exactly. A width
    // of 103 becomes 100, and a factor of 4 then gives 25 texels.
    const FIntPoint Cropped(Crop.Width() / 4 * 4, Crop.Height() / 4 * 4);
    const int32 Factor = Settings ? int32(Settings->Downsample) : 1;
    if (Factor <= 0)
        return false;
    const FIntPoint Size(Cropped.X / Factor, Cropped.Y / Factor);
    if (Size.X <= 0 || Size.Y <= 0)
        return false;

    // These values describe one capture and are stored together: the crop origin and factor relate
    // image texels to viewport pixels, and CaptureView keeps the view they were taken from.
    ViewportSize = CapturedSize;
    CropOrigin = Crop.Min;
    CroppedSize = Cropped;
    ImageSize = Size;
    DownsampleFactor = Factor;
    CaptureView = CurrentView;
    QK::DownsampleSegmentImage(Pixels, CapturedSize.X, CropOrigin, Factor, Size, CaptureImage);
    SegmentImage = CaptureImage;
    // The texture comes before the mesh, because building the mesh assigns the material instance
    // created along with the texture.
    UpdateCaptureTexture();
    UpdateCapturePlaneMesh();
    return true;
}

// ---- Capture plane --------------------------------------------------------------------------------

void UQKMeshSegmentTool::UpdateCaptureTexture()
{
    // The copy below reads four bytes per texel, so an image buffer shorter than that is refused.
    if (ImageSize.X <= 0 || ImageSize.Y <= 0 || CaptureImage.RawData.size() < size_t(ImageSize.X) * size_t(ImageSize.Y) * 4)
        return;
    UTexture2D* Texture = UTexture2D::CreateTransient(ImageSize.X, ImageSize.Y);
    if (!Texture)
        return;
    std::memcpy(Texture->GetPixels().data(), CaptureImage.RawData.data(), size_t(ImageSize.X) * size_t(ImageSize.Y) * 4);
    Texture->UpdateResource();
    CaptureTexture = Texture;
    if (CapturePlaneMaterial)
    {
        // Each capture gets a new material instance bound to its own texture;
        // UpdateCapturePlaneMesh then puts it on the plane.
        CapturePlaneMID = UMaterialInstanceDynamic::Create(CapturePlaneMaterial.Get(), this);
        CapturePlaneMID->SetTextureParameterValue(CaptureTextureParameter, Texture);
    }
}

// Builds a quad that covers just the cropped part of the view at PlaneDistance, so that seen from
// the capture camera the image lies over the pixels it was taken from.
void UQKMeshSegmentTool::UpdateCapturePlaneMesh()
{
    if (!TargetWorld || ViewportSize.X <= 0 || ViewportSize.Y <= 0)
        return;
    const double Fov = CameraState.HorizontalFOVDegrees > 0.0 ? CameraState.HorizontalFOVDegrees : 90.0;
    // Half the view's width at the plane's distance: a 90 degree field of view gives 20 * tan(45)
    // = 20. The half height follows from the aspect ratio, so a 1000 by 500 viewport gives 10.
    const double Bh = PlaneDistance * std::tan(Fov * 0.5 * UE_DOUBLE_PI / 180.0);
    const double Bv = Bh * double(ViewportSize.Y) / double(ViewportSize.X);
    // Maps a pixel column to plane units measured from the centre. In a viewport 1000 wide with Bh
    // at 20, column 750 gives 10. Row flips the sign, because pixel rows grow downwards while the
    // plane's Y points up.
    const auto Column = [&](double X) { return (2.0 * X - ViewportSize.X) / ViewportSize.X * Bh; };
    const auto Row = [&](double Y) { return (ViewportSize.Y - 2.0 * Y) / ViewportSize.Y * Bv; };
    const double Left = Column(CropOrigin.X), Right = Column(CropOrigin.X + CroppedSize.X);
    const double Top = Row(CropOrigin.Y), Bottom = Row(CropOrigin.Y + CroppedSize.Y);

    FDynamicMesh3 Quad;
    Quad.EnableAttributes();
    const int32 A = Quad.AppendVertex(FVector3d(Left, Top, 0));
    const int32 B = Quad.AppendVertex(FVector3d(Right, Top, 0));
    const int32 C = Quad.AppendVertex(FVector3d(Right, Bottom, 0));
    const int32 D = Quad.AppendVertex(FVector3d(Left, Bottom, 0));
    const int32 T0 = Quad.AppendTriangle(A, D, C);
    const int32 T1 = Quad.AppendTriangle(A, C, B);
    if (auto* UVs = Quad.Attributes()->PrimaryUV())
    {
        // Corners follow the vertex order A, B, C, D, with V growing downwards so that the image's
        // first row lies along the top edge. The triangles below must index them in the same order
        // as their vertices.
        const float Corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        int32 UV[4];
        for (int32 Index = 0; Index < 4; ++Index)
            UV[Index] = UVs->AppendElement(Corners[Index]);
        UVs->SetTriangle(T0, UE::Geometry::FIndex3i(UV[0], UV[3], UV[2]));
        UVs->SetTriangle(T1, UE::Geometry::FIndex3i(UV[0], UV[2], UV[1]));
    }
    if (auto* Normals = Quad.Attributes()->PrimaryNormals())
    {
        const float Up[3] = {0, 0, 1};
        const int32 N = Normals->AppendElement(Up);
        Normals->SetTriangle(T0, UE::Geometry::FIndex3i(N, N, N));
        Normals->SetTriangle(T1, UE::Geometry::FIndex3i(N, N, N));
    }
    // The preview object is created once and reused; later captures only replace its mesh and
    // material. It starts hidden, and UpdateCapturePlaneVisibility decides when it shows.
    if (!CapturePlane)
    {
        CapturePlane = NewObject<UPreviewMesh>(this);
        CapturePlane->CreateInWorld(TargetWorld.Get(), FTransform::Identity);
        ConfigurePreviewMeshComponent(CapturePlane.Get(), false, false, false);
        CapturePlane->SetVisible(false);
    }
    CapturePlane->ReplaceMesh(std::move(Quad));
    if (CapturePlaneMID)
        CapturePlane->SetMaterial(CapturePlaneMID.Get());
    UpdateCapturePlaneTransform();
}

void UQKMeshSegmentTool::UpdateCapturePlaneTransform()
{
    if (!CapturePlane || !bViewValid)
        return;
    const FQuat Q = CameraState.Orientation;
    const FVector Right = Q.GetAxisY(), Up = Q.GetAxisZ(), Forward = Q.GetAxisX();
    // Local X along the camera's right, Y along its up and Z along its forward axis.
    const FMatrix Basis(FPlane(Right.X, Right.Y, Right.Z, 0), FPlane(Up.X, Up.Y, Up.Z, 0), FPlane(Forward.X, Forward.Y, Forward.Z, 0),
                        FPlane(0, 0, 0, 1));
    // Moving along the forward axis by the same distance used to size the quad makes its edges
    // meet the crop's edges on screen.
    CapturePlane->SetTransform(FTransform(FQuat(Basis), CameraState.Position + Forward * PlaneDistance));
}

// Shows the plane only when the setting is on, an image exists and no capture is running;
// otherwise the plane could appear in the picture being read.
void UQKMeshSegmentTool::UpdateCapturePlaneVisibility()
{
    if (CapturePlane)
        CapturePlane->SetVisible(Settings && Settings->bShowCapturePlane && ImageSize.X > 0 && CaptureCounter < 0);
}

// ---- Markers --------------------------------------------------------------------------------------

bool UQKMeshSegmentTool::ProjectMarker(const FQKSegmentMarker& Marker, const FZVSceneViewInfo& View, FVector2f& OutPixel) const
{
    if (!TargetSO || !TargetSO->GetActor() || !View.IsValid())
        return false;
    // The eye is brought into the mesh's local space, where marker positions, normals and the
    // spatial tree live, so the distances below are in local units.
    const FVector3d Eye = ToLocal(View.ViewMatrices.GetViewOrigin());
    const FVector3d ToEye = Eye - Marker.Position;
    const double Distance = ToEye.Size();
    // An eye this close leaves no length for the occlusion ray and makes the direction unreliable.
    if (Distance < 0.02)
        return false;
    const FVector3d Direction = ToEye / Distance;
    // Rejects markers that face away or are seen almost edge on: a cosine below 0.15 is an angle
    // of more than about 81 degrees from the normal.
    if ((Direction | Marker.Normal) < 0.15)
        return false;
    bool bOccluded = false;
    TargetSO->ProcessMeshWithSpatial([&](const FDynamicMesh3&, const FDynamicMeshAABBTree3& Spatial) {
        UE::Geometry::IMeshSpatial::FQueryOptions Options;
        // The ray starts 0.01 off the surface, so it does not hit the marker's own triangle, and
        // this limit ends it 0.01 short of the eye. For a distance of 5 it covers 0.01 to 4.99.
        Options.MaxDistance = Distance - 0.02;
        bOccluded = Spatial.FindNearestHitTriangle(UE::Geometry::FRay3d(Marker.Position + Direction * 0.01, Direction, true), Options) >= 0;
    });
    if (bOccluded)
        return false;
    const FVector World = TargetSO->GetTransform().TransformPosition(Marker.Position);
    // A marker outside the viewport is rejected even when nothing blocks it. OutPixel is written
    // only on success, so callers must check the result first.
    if (!View.IsWorldPointInViewport(World))
        return false;
    const FVector2D Pixel = View.WorldToPixel(World);
    OutPixel = FVector2f(float(Pixel.X), float(Pixel.Y));
    return true;
}
