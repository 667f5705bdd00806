// Which triangles one brush stamp or one lasso selects. Everything is computed in the target's
// local space inside the object's mesh read access; only the ball scan and the lasso's per-vertex
// test run in parallel, each writing its own slots.

#include "Tools/Selection/QKMeshSelectionTool.h"

#include "Async/ParallelFor.h"
#include "Mechanics/PolyLassoMarqueeMechanic.h"
#include "MeshScene/DynamicMeshSO.h"
#include "Parameterization/MeshLocalParam.h"
#include "Spatial/DynamicMeshAABBTree3.h"
#include "Polygon/PolylineClosing.h"
#include "Tools/Selection/QKLassoPolygonTest.h"
#include "RuntimeToolsFramework/RuntimeToolsFrameworkSubsystem.h"
#include "Tools/Selection/ZVMeshSelectionEdits.h"

#include <algorithm>
#include <cmath>
#include <mutex>

// Turns a brush hit or a lasso outline into triangle IDs. A stamp collects vertices into the
// shared BrushROI, by straight distance for the sphere and by a local surface parameterization for
// the unwrap brush, then derives triangles from them and filters those by facing and angle.
// RebuildBrushROISet has to run between collecting vertices and deriving triangles, since the
// latter reads its lookup table. The lasso does not use BrushROI: it projects the mesh's vertices
// to pixels, counts the corners of each triangle inside the polygon and applies the result as an
// edit.
#define LOCTEXT_NAMESPACE "UQKMeshSelectionTool"

using UE::Geometry::FDynamicMesh3;
using UE::Geometry::FIndex3i;

// ---- Stamps -----------------------------------------------------------------------------------------

void UQKMeshSelectionTool::RebuildBrushROISet()
{
    FQKBrushROI& ROI = *BrushROI;
    // Only the flags set by the previous stamp are reset, so the cost follows the stamp's size and
    // not the mesh's. VertexSetMembers is needed for this because the caller has already
    // overwritten ROI.Vertices.
    for (int32 VertexID : ROI.VertexSetMembers)
        ROI.VertexSet[size_t(VertexID)] = 0;
    ROI.VertexSetMembers = ROI.Vertices;
    for (int32 VertexID : ROI.Vertices)
    {
        // The table grows on demand up to the highest ID seen, so readers must check the size
        // before they index it.
        if (size_t(VertexID) >= ROI.VertexSet.size())
            ROI.VertexSet.resize(size_t(VertexID) + 1, 0);
        ROI.VertexSet[size_t(VertexID)] = 1;
    }
}

void UQKMeshSelectionTool::CollectVerticesInBall(const FVector3d& Center, double Radius)
{
    FQKBrushROI& ROI = *BrushROI;
    ROI.Vertices.clear();
    ROI.VertexUVs.clear();
    // Only vertices of triangles can make a stamp's triangles, and every such vertex inside the ball
    // has a triangle whose bounds meet the ball's box: the tree finds them without a full scan.
    TargetSO->ProcessMeshWithSpatial([&](const FDynamicMesh3& Mesh, const UE::Geometry::FDynamicMeshAABBTree3& Tree) {
        std::vector<int32> Near;
        // The box encloses the ball and so also returns triangles near its corners. With radius 1,
        // a vertex offset by (0.9, 0.9, 0) lies in the box, but its squared distance of 1.62 fails
        // the test below.
        Tree.FindTrianglesInBox(UE::Geometry::FAxisAlignedBox3d(Center - FVector3d(Radius, Radius, Radius),
                                                                Center + FVector3d(Radius, Radius, Radius)),
                                Near);
        const double RadiusSquared = Radius * Radius;
        std::unordered_set<int32> Tested;
        for (int32 TriangleID : Near)
        {
            const FIndex3i Tri = Mesh.GetTriangle(TriangleID);
            // Triangles share corners, so Tested lets each vertex be measured and added once. The
            // comparison is strict: a radius of 0 collects nothing, and neither does a ball lying
            // within one large triangle without reaching its corners.
            for (int32 Corner = 0; Corner < 3; ++Corner)
                if (Tested.insert(Tri[Corner]).second && (Mesh.GetVertexRef(Tri[Corner]) - Center).SizeSquared() < RadiusSquared)
                    ROI.Vertices.push_back(Tri[Corner]);
        }
    });
    RebuildBrushROISet();
}

void UQKMeshSelectionTool::VerticesToTriangles(std::unordered_set<int32>& StampSet, bool bRequireAllVertices)
{
    const FQKBrushROI& ROI = *BrushROI;
    const auto InSet = [&](int32 VertexID) { return size_t(VertexID) < ROI.VertexSet.size() && ROI.VertexSet[size_t(VertexID)]; };
    TargetSO->ProcessMesh([&](const FDynamicMesh3& Mesh) {
        // Walking the triangles around each collected vertex finds every triangle with at least
        // one corner inside. A triangle can come up three times; the set keeps it once.
        for (int32 VertexID : ROI.Vertices)
            Mesh.EnumerateVertexTriangles(VertexID, [&](int32 TriangleID) {
                const FIndex3i Tri = Mesh.GetTriangle(TriangleID);
                const int32 Inside = int32(InSet(Tri.A)) + int32(InSet(Tri.B)) + int32(InSet(Tri.C));
                // With two corners inside, a triangle is taken in loose mode and left out when all
                // vertices are required.
                if (Inside == 3 || (!bRequireAllVertices && Inside > 0))
                    StampSet.insert(TriangleID);
            });
    });
}

// Works on the whole set passed in, including triangles that were there before the current stamp.
void UQKMeshSelectionTool::FilterStampTriangles(std::unordered_set<int32>& StampSet, bool bUnwrap, int32 SeedTriangle)
{
    // The angle limit applies to the unwrap brush only, and 0 switches it off. If the facing test
    // is off as well, the early return below also skips the growth from the seed.
    const int32 Limit = bUnwrap ? Settings->AngleThreshold : 0;
    if (!Settings->bFrontFacing && Limit == 0)
        return;
    TargetSO->ProcessMesh([&](const FDynamicMesh3& Mesh) {
        // The sphere stamp passes -1 as its seed and gets a fixed normal here, which is not
        // compared because Limit is 0 in that case.
        const FVector3d SeedNormal = Mesh.IsTriangle(SeedTriangle) ? Mesh.GetTriNormal(SeedTriangle) : FVector3d(0, 0, 1);
        // The cosine falls as the angle grows, so a limit of 30 degrees means a dot product of at
        // least about 0.866. Limits above 90 act as 90.
        const double MinDot = std::cos(double(std::clamp(Limit, 0, 90)) * UE_DOUBLE_PI / 180.0);
        const auto Passes = [&](int32 TriangleID) {
            if (!Mesh.IsTriangle(TriangleID))
                return false;
            const FVector3d Normal = Mesh.GetTriNormal(TriangleID);
            // A positive product of the direction from the eye to the centroid with the normal
            // means the triangle faces away. The eye position is the one stored by the last
            // Render, in local space.
            if (Settings->bFrontFacing && ((Mesh.GetTriCentroid(TriangleID) - LocalEyePosition) | Normal) > 0.0)
                return false;
            return Limit == 0 || (Normal | SeedNormal) >= MinDot;
        };
        if (!bUnwrap)
        {
            std::erase_if(StampSet, [&](int32 TriangleID) { return !Passes(TriangleID); });
            return;
        }
        // Grow from the seed so that the disc never jumps across a crease or a fold turned away.
        std::unordered_set<int32> Grown;
        std::vector<int32> Front;
        // If the seed is not in the stamp or fails the filter, nothing grows and the stamp ends up
        // empty.
        if (StampSet.count(SeedTriangle) && Passes(SeedTriangle))
        {
            Grown.insert(SeedTriangle);
            Front.push_back(SeedTriangle);
        }
        while (!Front.empty())
        {
            const FIndex3i Neighbours = Mesh.GetTriNeighbourTris(Front.back());
            Front.pop_back();
            for (int32 Side = 0; Side < 3; ++Side)
            {
                const int32 Next = Neighbours[Side];
                // A side without a neighbour gives a negative ID. The set lookups come before
                // Passes, which has to compute normals, and the Grown check keeps the walk from
                // going round in circles.
                if (Next >= 0 && StampSet.count(Next) && !Grown.count(Next) && Passes(Next))
                {
                    Grown.insert(Next);
                    Front.push_back(Next);
                }
            }
        }
        StampSet = std::move(Grown);
    });
}

void UQKMeshSelectionTool::ApplySphereStamp(const FZVHitResult& Hit, std::unordered_set<int32>& StampSet)
{
    CollectVerticesInBall(ToLocal(Hit.HitPoint), GetBrushRadius());
    VerticesToTriangles(StampSet, !Settings->bBrushLoose);
    FilterStampTriangles(StampSet, false, -1);
}

void UQKMeshSelectionTool::ApplyUnwrapStamp(const FZVHitResult& Hit, std::unordered_set<int32>& StampSet)
{
    const double Radius = GetBrushRadius();
    FQKBrushROI& ROI = *BrushROI;
    // Cleared before the early returns below, so a stale hit or a failed parameterization yields
    // no vertices and not those of the previous stamp.
    ROI.Vertices.clear();
    ROI.VertexUVs.clear();
    TargetSO->ProcessMesh([&](const FDynamicMesh3& Mesh) {
        if (!Mesh.IsTriangle(Hit.HitElementID))
            return;
        const UE::Geometry::FFrame3d SeedFrame(ToLocal(Hit.HitPoint), Mesh.GetTriNormal(Hit.HitElementID));
        UE::Geometry::FMeshLocalParam Param(&Mesh);
        Param.ParamMode = UE::Geometry::ELocalParamTypes::ExponentialMapUpwindAvg;
        if (VertexNormals.size() >= size_t(Mesh.MaxVertexID()))
            Param.VertexNormals = &VertexNormals;
        if (!Param.ComputeFromTriangle(SeedFrame, Hit.HitElementID, Radius))
            return;
        for (int32 VertexID : Param.GetReachedVertices())
        {
            const FVector2d UV = Param.GetUV(VertexID);
            // Both the distance and the length of the UV must stay below 1.5 radii: with radius
            // 10, a vertex at distance 14 whose UV has length 16 is dropped. Vertices and UVs are
            // added in pairs, so their indices match.
            if (Param.GetDistance(VertexID) < 1.5 * Radius && UV.Size() < 1.5 * Radius)
            {
                ROI.Vertices.push_back(VertexID);
                ROI.VertexUVs.push_back(UV);
            }
        }
    });
    // Outside the mesh access on purpose: it also runs after an early return there and then resets
    // the previous stamp's flags.
    RebuildBrushROISet();
    VerticesToTriangles(StampSet, !Settings->bBrushLoose);
    FilterStampTriangles(StampSet, true, Hit.HitElementID);
}

// ---- Lasso ----------------------------------------------------------------------------------------

void UQKMeshSelectionTool::OnLassoFinished(const FCameraPolyLasso& Lasso)
{
    if (!TargetSO || Lasso.Polyline.size() < 2)
        return;
    std::vector<FVector2d> Polygon(Lasso.Polyline.begin(), Lasso.Polyline.end());
    // A stroke that does not close within the tolerance gets its ends extended far outward, so
    // that it cuts off a whole side of the view.
    if (!UE::Geometry::ClosePolylineLoop(Polygon, 1e-4))
        QK::ExtendOpenLassoStroke(Polygon);

    // The lasso's pixels came from the view camera's pixel rays: project through that same camera.
    FViewCameraState Camera = Lasso.CameraState;
    FIntPoint ViewportSize = Lasso.ViewportSize;
    if (URuntimeToolsFrameworkSubsystem* Tools = URuntimeToolsFrameworkSubsystem::GetInstance())
    {
        const FZVViewCamera& View = Tools->GetCurrentViewCamera();
        if (View.IsValid())
        {
            Camera.Position = View.Location;
            Camera.Orientation = View.Rotation.Quaternion();
            Camera.HorizontalFOVDegrees = View.HorizontalFOVDegrees;
            // The view supplies only a field of view and no orthographic width, so the projection
            // is a perspective one. Without a valid view, the camera and viewport size stored with
            // the lasso are used.
            Camera.bIsOrthographic = false;
            ViewportSize = View.ViewportSize;
        }
    }
    const QK::FLassoPixelProjection Projection(Camera, ViewportSize);
    const QK::FLassoPolygonTest Test(Polygon);
    const FTransform Transform = TargetSO->GetTransform();
    const int32 Required = Settings->bBrushLoose ? 1 : 3;
    const bool bFrontFacing = Settings->bFrontFacing;

    std::vector<int32> Inside;
    TargetSO->ProcessMesh([&](const FDynamicMesh3& Mesh) {
        constexpr int32 Chunk = 1 << 14;
        // Sized by the highest vertex ID, not the vertex count, because IDs can have gaps. Unused
        // IDs keep -1; triangles do not refer to them, so the sums below see only 0 and 1.
        VertexInLasso.assign(size_t(Mesh.MaxVertexID()), -1);
        // Rounds the number of blocks up: 40000 IDs in chunks of 16384 give 3 blocks, the last
        // covering 32768 to 39999.
        ParallelFor((Mesh.MaxVertexID() + Chunk - 1) / Chunk, [&](int32 Block) {
            const int32 End = std::min(Mesh.MaxVertexID(), (Block + 1) * Chunk);
            for (int32 VertexID = Block * Chunk; VertexID < End; ++VertexID)
            {
                if (!Mesh.IsVertex(VertexID))
                    continue;
                FVector2d Pixel;
                // The camera is in world space, hence the transform. A vertex that cannot be
                // projected, such as one behind the camera, counts as outside.
                const bool bProjected = Projection.Project(Transform.TransformPosition(Mesh.GetVertexRef(VertexID)), Pixel);
                VertexInLasso[size_t(VertexID)] = bProjected && Test.Contains(Pixel) ? 1 : 0;
            }
        });
        const int32 Blocks = (Mesh.MaxTriangleID() + Chunk - 1) / Chunk;
        // One list per block lets the tasks append without a lock, and joining them in block order
        // gives ascending triangle IDs.
        std::vector<std::vector<int32>> Found(size_t(std::max(Blocks, 0)));
        // Must start after the vertex pass has finished, because a triangle's corners may lie in
        // any vertex block.
        ParallelFor(Blocks, [&](int32 Block) {
            const int32 End = std::min(Mesh.MaxTriangleID(), (Block + 1) * Chunk);
            for (int32 TriangleID = Block * Chunk; TriangleID < End; ++TriangleID)
            {
                if (!Mesh.IsTriangle(TriangleID))
                    continue;
                const FIndex3i Tri = Mesh.GetTriangle(TriangleID);
                // Two corners inside give a sum of 2, which passes in loose mode (1 required) and
                // fails otherwise (3 required).
                if (VertexInLasso[size_t(Tri.A)] + VertexInLasso[size_t(Tri.B)] + VertexInLasso[size_t(Tri.C)] < Required)
                    continue;
                // The front-facing filter of the stamps, applied here while the loop runs in parallel.
                if (bFrontFacing && ((Mesh.GetTriCentroid(TriangleID) - LocalEyePosition) | Mesh.GetTriNormal(TriangleID)) > 0.0)
                    continue;
                Found[size_t(Block)].push_back(TriangleID);
            }
        });
        size_t Total = 0;
        for (const std::vector<int32>& Part : Found)
            Total += Part.size();
        Inside.reserve(Total);
        for (const std::vector<int32>& Part : Found)
            Inside.insert(Inside.end(), Part.begin(), Part.end());
    });

    using ZV::MeshSelectionEdits::ESelectionMode;
    // Shift wins if both keys are down.
    const ESelectionMode Mode = bShiftDown ? ESelectionMode::Add : (bCtrlDown ? ESelectionMode::Remove : ESelectionMode::Replace);
    ZV::MeshSelectionEdits::ApplyTriangleSelection(TargetSO.Get(), Inside, Mode, LOCTEXT("LassoEdit", "Lasso Selection Edit"));
}

#undef LOCTEXT_NAMESPACE
