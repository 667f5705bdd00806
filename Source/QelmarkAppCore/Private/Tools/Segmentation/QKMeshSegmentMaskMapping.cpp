// The mask-to-triangle mapping and the segmentation tool's use of it on its target.

#include "Tools/Segmentation/QKMeshSegmentMaskMapping.h"

#include "Tools/Segmentation/QKMeshSegmentTool.h"

#include "Async/ParallelFor.h"
#include "MeshScene/DynamicMeshSO.h"
#include "Spatial/DynamicMeshAABBTree3.h"

#include <algorithm>
#include <cmath>

namespace
{
using UE::Geometry::FDynamicMesh3;
using UE::Geometry::FDynamicMeshAABBTree3;

// Turns masks found in a captured picture into mesh triangles. A point on the surface is projected
// through the capture's view into the mask image, takes the strongest mask value there, and counts
// as zero if the mesh itself blocks its line to the eye. A triangle sums seven such points: its
// corners, edge midpoints and centroid. Corner and midpoint scores are shared between neighbours
// through scratch arrays indexed by element id, so those passes must finish before the triangle
// pass reads them. The tool's own methods run this on the target's mesh with the target's
// transform.
constexpr double Tolerance = 0.01;

/** The mask value at image coordinates (X, Y), bilinear between pixel centres, in [0, 1]; 0 for a
    mask whose bytes do not fit its size. */
float SampleMask(const FImage& Mask, double X, double Y)
{
    const int32 W = Mask.SizeX;
    const int32 H = Mask.SizeY;
    if (W <= 0 || H <= 0 || Mask.RawData.size() < size_t(W) * size_t(H))
        return 0.0f;
    // Pixel centres lie at half coordinates, hence the 0.5, and the clamp repeats the border
    // pixels outwards. In a mask 4 wide, X = 2.25 gives U = 1.75, which blends columns 1 and 2
    // with weights 0.25 and 0.75.
    const double U = std::clamp(X - 0.5, 0.0, double(W - 1));
    const double V = std::clamp(Y - 0.5, 0.0, double(H - 1));
    const int32 X0 = int32(U), Y0 = int32(V);
    const int32 X1 = std::min(X0 + 1, W - 1), Y1 = std::min(Y0 + 1, H - 1);
    const double FX = U - X0, FY = V - Y0;
    const auto At = [&](int32 PX, int32 PY) { return double(Mask.RawData[size_t(PY) * size_t(W) + size_t(PX)]); };
    const double Top = At(X0, Y0) * (1 - FX) + At(X1, Y0) * FX;
    const double Bottom = At(X0, Y1) * (1 - FX) + At(X1, Y1) * FX;
    return float((Top * (1 - FY) + Bottom * FY) / 255.0);
}
} // namespace

// Only grows the arrays, and sizes them by the highest id rather than the element count, because
// ids may have gaps.
void QK::FSegmentMaskScratch::Resize(const FDynamicMesh3& Mesh)
{
    if (VertexScores.size() < size_t(Mesh.MaxVertexID()))
        VertexScores.resize(size_t(Mesh.MaxVertexID()), 0.0f);
    if (EdgeScores.size() < size_t(Mesh.MaxEdgeID()))
        EdgeScores.resize(size_t(Mesh.MaxEdgeID()), 0.0f);
    if (TriangleVotes.size() < size_t(Mesh.MaxTriangleID()))
        TriangleVotes.resize(size_t(Mesh.MaxTriangleID()), 0);
}

// Adds to OutSet and never removes from it; with no usable mask or frame it leaves the set as it
// was.
void QK::MapSegmentMasksToTriangles(const FDynamicMesh3& Mesh, const FDynamicMeshAABBTree3& Spatial, const FTransform& Transform,
                                    const FZVSceneViewInfo& View, const std::vector<const FImage*>& Masks,
                                    const FSegmentMaskFrame& Frame, float VoteThreshold, FSegmentMaskScratch& Scratch,
                                    std::unordered_set<int32>& OutSet)
{
    if (Masks.empty() || Frame.Size.X <= 0 || Frame.Size.Y <= 0 || Frame.Factor <= 0)
        return;
    std::vector<const FImage*> Fitting;
    for (const FImage* Mask : Masks)
        if (Mask && Mask->SizeX == Frame.Size.X && Mask->SizeY == Frame.Size.Y &&
            Mask->RawData.size() >= size_t(Mask->SizeX) * size_t(Mask->SizeY))
            Fitting.push_back(Mask);
    if (Fitting.empty())
        return;
    Scratch.Resize(Mesh);
    // Mesh points and the tree are in local space, so the eye is brought there too; Tolerance is
    // therefore a local length.
    const FVector3d Eye = Transform.InverseTransformPosition(View.ViewMatrices.GetViewOrigin());

    const auto Sample = [&](const FVector3d& Point) -> float {
        const FVector3d ToEye = Eye - Point;
        const double Distance = ToEye.Size();
        // Any nearer and the shortened ray below would have a negative length.
        if (Distance < 2 * Tolerance)
            return 0.0f;
        const FVector2D Pixel = View.WorldToPixel(Transform.TransformPosition(Point));
        const double IX = (Pixel.X - Frame.Origin.X) / Frame.Factor;
        const double IY = (Pixel.Y - Frame.Origin.Y) / Frame.Factor;
        if (IX < 0 || IY < 0 || IX >= Frame.Size.X || IY >= Frame.Size.Y)
            return 0.0f;
        float Value = 0.0f;
        // The maximum makes overlapping masks act as a union and keeps the value within 1.
        for (const FImage* Mask : Fitting)
            Value = std::max(Value, SampleMask(*Mask, IX, IY));
        if (Value <= 0.0f)
            return 0.0f;
        const FVector3d Direction = ToEye / Distance;
        UE::Geometry::IMeshSpatial::FQueryOptions Options;
        // The ray starts one Tolerance off the surface, so it does not hit the point's own
        // triangles, and stops one short of the eye. At distance 10 it runs from 0.01 to 9.99.
        Options.MaxDistance = Distance - 2 * Tolerance;
        const bool bHidden =
            Spatial.FindNearestHitTriangle(UE::Geometry::FRay3d(Point + Direction * Tolerance, Direction, true), Options) >= 0;
        return bHidden ? 0.0f : Value;
    };

    float* VertexScores = Scratch.VertexScores.data();
    float* EdgeScores = Scratch.EdgeScores.data();
    uint8* Votes = Scratch.TriangleVotes.data();
    ParallelFor(Mesh.MaxVertexID(), [&](int32 V) { VertexScores[V] = Mesh.IsVertex(V) ? Sample(Mesh.GetVertex(V)) : 0.0f; });
    ParallelFor(Mesh.MaxEdgeID(), [&](int32 E) {
        // A removed edge keeps its old score, which no live triangle reads.
        if (!Mesh.IsEdge(E))
            return;
        const auto Ends = Mesh.GetEdgeV(E);
        EdgeScores[E] = Sample((Mesh.GetVertex(Ends.A) + Mesh.GetVertex(Ends.B)) * 0.5);
    });
    ParallelFor(Mesh.MaxTriangleID(), [&](int32 T) {
        Votes[T] = 0;
        if (!Mesh.IsTriangle(T))
            return;
        const auto Corners = Mesh.GetTriangle(T);
        const auto Edges = Mesh.GetTriEdges(T);
        // The sum runs from 0 to 7. With a threshold of 3.5, four fully covered visible points
        // select the triangle and three do not.
        float Sum = Sample(Mesh.GetTriCentroid(T));
        for (int32 Index = 0; Index < 3; ++Index)
            Sum += VertexScores[Corners[Index]] + EdgeScores[Edges[Index]];
        Votes[T] = Sum >= VoteThreshold ? 1 : 0;
    });

    size_t Count = 0;
    // Insertion stays serial because the set cannot take concurrent writes.
    for (int32 T = 0; T < Mesh.MaxTriangleID(); ++T)
        Count += Votes[T];
    OutSet.reserve(OutSet.size() + Count);
    for (int32 T = 0; T < Mesh.MaxTriangleID(); ++T)
        if (Votes[T])
            OutSet.insert(T);
}

// Starts from fresh arrays because Resize alone would keep the length of a larger earlier mesh.
void UQKMeshSegmentTool::ResizeElementSampleArrays()
{
    if (!TargetSO)
        return;
    TargetSO->ProcessMesh([&](const FDynamicMesh3& Mesh) {
        MaskScratch = QK::FSegmentMaskScratch();
        MaskScratch.Resize(Mesh);
    });
}

void UQKMeshSegmentTool::MasksToTriangles(const std::vector<const FImage*>& MaskImages, const FZVSceneViewInfo& View,
                                          FIntPoint Origin, int32 Factor, FIntPoint Size, std::unordered_set<int32>& OutSet)
{
    if (!TargetSO)
        return;
    const FTransform Transform = TargetSO->GetTransform();
    TargetSO->ProcessMeshWithSpatial([&](const FDynamicMesh3& Mesh, const FDynamicMeshAABBTree3& Spatial) {
        QK::MapSegmentMasksToTriangles(Mesh, Spatial, Transform, View, MaskImages, QK::FSegmentMaskFrame{Origin, Factor, Size},
                                       VoteThreshold, MaskScratch, OutSet);
    });
}
