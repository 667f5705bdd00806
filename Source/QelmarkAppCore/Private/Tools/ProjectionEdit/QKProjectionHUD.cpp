// The projection edit tool's HUD: the preview image over the captured rectangle, the captured
// outline, the rectangle being chosen and the brush circles. The canvas draws filled tiles only, so
// the preview is laid as a mosaic of at most PreviewCells x PreviewCells tiles and lines as runs of
// small square tiles; all positions are viewport pixels divided by the canvas's DPI scale.

#include "Tools/ProjectionEdit/QKProjectionBasedTexEditTool.h"

#include "Engine/Canvas.h"
#include "Engine/Texture2D.h"

#include <algorithm>
#include <cmath>

namespace
{
// Paints the tool's overlay from its current state without changing that state. DrawHUD converts
// viewport pixels to canvas units through one lambda and then draws the preview, the captured
// outline, the rectangle being chosen and the brush, in that order. The chosen rectangle shows
// only without a capture, the other layers only with one. The helpers build on each other: a
// circle is made of lines, and a line of tiles.
constexpr int32 PreviewCells = 48;
constexpr int32 CircleSegments = 36;
/** Tiles per line at most, so an oversized brush cannot flood the canvas. */
constexpr int32 MaxDotsPerLine = 1024;

void DrawLine(FCanvas& Canvas, const FVector2D& A, const FVector2D& B, double Thickness, const FLinearColor& Color)
{
    const double Size = std::max(1.0, Thickness);
    const FVector2D Half(Size * 0.5, Size * 0.5);
    // Tiles are spaced half a tile apart so that they overlap and leave no gaps on slanted lines.
    // A line of length 10 and thickness 1.5 gives ceil(10 / 0.75) = 14 steps, hence 15 tiles.
    const double Wanted = std::ceil(FVector2D::Distance(A, B) / (Size * 0.5));
    // The lower bound of 1 keeps Dot / Dots defined when A equals B. A non-finite length is caught
    // first, because it has no valid conversion to an integer.
    const int32 Dots = std::isfinite(Wanted) ? int32(std::clamp(Wanted, 1.0, double(MaxDotsPerLine))) : 1;
    for (int32 Dot = 0; Dot <= Dots; ++Dot)
        Canvas.DrawTile(A + (B - A) * (double(Dot) / Dots) - Half, FVector2D(Size, Size), Color);
}

void DrawRectOutline(FCanvas& Canvas, const FVector2D& Min, const FVector2D& Max, double Thickness, const FLinearColor& Color)
{
    const double T = std::max(1.0, Thickness);
    const FVector2D Size = Max - Min;
    // The bars are centred on the edges and lengthened by T to fill the corners: with Min.X 10,
    // Max.X 110 and T 2 this one runs from 9 to 111. Corners are painted twice, which would show
    // with a translucent colour.
    Canvas.DrawTile(FVector2D(Min.X - T * 0.5, Min.Y - T * 0.5), FVector2D(Size.X + T, T), Color);
    Canvas.DrawTile(FVector2D(Min.X - T * 0.5, Max.Y - T * 0.5), FVector2D(Size.X + T, T), Color);
    Canvas.DrawTile(FVector2D(Min.X - T * 0.5, Min.Y - T * 0.5), FVector2D(T, Size.Y + T), Color);
    Canvas.DrawTile(FVector2D(Max.X - T * 0.5, Min.Y - T * 0.5), FVector2D(T, Size.Y + T), Color);
}

void DrawCircle(FCanvas& Canvas, const FVector2D& Center, double Radius, double Thickness, const FLinearColor& Color)
{
    // 36 chords of 10 degrees each; the last one ends at the full turn, where the first began.
    const double Step = 2.0 * 3.14159265358979323846 / CircleSegments;
    for (int32 Segment = 0; Segment < CircleSegments; ++Segment)
    {
        const FVector2D A = Center + FVector2D(std::cos(Segment * Step), std::sin(Segment * Step)) * Radius;
        const FVector2D B = Center + FVector2D(std::cos((Segment + 1) * Step), std::sin((Segment + 1) * Step)) * Radius;
        DrawLine(Canvas, A, B, Thickness, Color);
    }
}
} // namespace

void UQKProjectionBasedTexEditTool::DrawHUD(FCanvas* Canvas, IToolsContextRenderAPI* RenderAPI)
{
    (void)RenderAPI;
    if (!Canvas)
        return;
    // At a DPI scale of 2, viewport pixel 300 lands on canvas position 150. A scale of zero or
    // less counts as 1.
    const double Scale = Canvas->GetDPIScale() > 0 ? 1.0 / Canvas->GetDPIScale() : 1.0;
    const auto ToCanvas = [Scale](const FVector2f& Pixel) { return FVector2D(Pixel.X * Scale, Pixel.Y * Scale); };
    const FQKProjectionCaptureRecord& Record = CaptureRecord;
    const FVector2D Min = ToCanvas(Record.RectMin);
    const FVector2D Max = ToCanvas(Record.RectMax);

    // N is the row length in pixels for the raw indexing below, which is why the buffer size is
    // tested against N * SizeY * 4 bytes first. The content rectangle is expected to lie within
    // the image.
    const int32 N = PreviewImage.SizeX;
    if (bHasCapture && Settings && Settings->bShowPreview && StampPreviewTexture && Record.ContentWidth > 0 &&
        Record.ContentHeight > 0 && N > 0 && PreviewImage.RawData.size() >= size_t(N) * size_t(PreviewImage.SizeY) * 4)
    {
        const float Opacity = std::clamp(Settings->PreviewOpacity, 0.0f, 1.0f);
        // Content narrower than 48 pixels gets one column per pixel. The cap holds the mosaic to
        // 48 * 48 = 2304 tiles a frame.
        const int32 Columns = std::min(PreviewCells, Record.ContentWidth);
        const int32 Rows = std::min(PreviewCells, Record.ContentHeight);
        const FVector2D Cell((Max.X - Min.X) / Columns, (Max.Y - Min.Y) / Rows);
        for (int32 Row = 0; Row < Rows; ++Row)
            for (int32 Column = 0; Column < Columns; ++Column)
            {
                // Samples the pixel at the cell's centre: with a content width of 480 and 48
                // columns, column 0 reads pixel 5 and column 47 reads pixel 475, both counted from
                // the content offset.
                const int32 X = Record.ContentOffsetX + std::min(Record.ContentWidth - 1, int32((Column + 0.5) * Record.ContentWidth / Columns));
                const int32 Y = Record.ContentOffsetY + std::min(Record.ContentHeight - 1, int32((Row + 0.5) * Record.ContentHeight / Rows));
                const uint8* Pixel = &PreviewImage.RawData[(size_t(Y) * size_t(N) + size_t(X)) * 4];
                if (Pixel[3] == 0 || Opacity <= 0)
                    continue;
                // The canvas takes display (sRGB) values, which the image's bytes already are.
                const FLinearColor Color(Pixel[2] / 255.0f, Pixel[1] / 255.0f, Pixel[0] / 255.0f, Pixel[3] / 255.0f * Opacity);
                Canvas->DrawTile(FVector2D(Min.X + Column * Cell.X, Min.Y + Row * Cell.Y), Cell, Color);
            }
    }
    if (bHasCapture && Settings && Settings->bShowCapturedRect)
        DrawRectOutline(*Canvas, Min, Max, 1.5, FLinearColor(0.3f, 0.7f, 1.0f, 1.0f));
    if (!bHasCapture && (bDraggingRect || bHasRect))
    {
        // RectStart and RectEnd may come in either order on each axis, so the corners are sorted
        // for the outline. It is yellow during the drag and green once the drag has ended.
        const FVector2D A = ToCanvas(RectStart), B = ToCanvas(RectEnd);
        DrawRectOutline(*Canvas, FVector2D(std::min(A.X, B.X), std::min(A.Y, B.Y)), FVector2D(std::max(A.X, B.X), std::max(A.Y, B.Y)), 2.0,
                        bDraggingRect ? FLinearColor(1, 1, 0, 1) : FLinearColor(0, 1, 0, 1));
    }
    if (bHasCapture && EditedImage.SizeX > 0 && EditedImage.SizeY > 0 && bHovering)
    {
        // The radius stays in viewport pixels until it is drawn, so the thresholds for the inner
        // circle below do not depend on the DPI scale.
        const double Radius = double(std::max(1, Settings ? Settings->BrushRadiusPx : 50));
        const FLinearColor Color = bShiftDown ? FLinearColor(0.75f, 0.55f, 0.55f, 0.5f) : FLinearColor(0.7f, 0.7f, 0.7f, 0.5f);
        const FVector2D Center = ToCanvas(CursorPos);
        DrawCircle(*Canvas, Center, Radius * Scale, 1.5, Color);
        // The inner circle shrinks as the falloff grows: radius 50 with falloff 0.25 gives 37.5.
        // It is left out when it would be a dot or would merge with the outer circle, as with
        // falloff 0.
        const double Inner = std::clamp(1.0 - double(Settings ? Settings->BrushFalloff : 0.25f), 0.0, 1.0) * Radius;
        if (Inner >= 2.0 && Inner < Radius - 1.0)
            DrawCircle(*Canvas, Center, Inner * Scale, 1.0, Color);
    }
}
