// The sculpt stamper on a sphere: each brush moves the vertices under it the way it should (and
// nothing outside the brush), smoothing lowers roughness, flattening and planes bring the surface
// to a plane, remeshing the touched region keeps the mesh closed and manifold, brings the region's
// edges to the target and leaves everything away from it bit for bit, remeshed triangles are still
// found after later stamps move them, and a frozen target stops repeated strokes at one height
// above the surface it froze. A stroke gives the same mesh bit for bit every time, and leaves
// at every corner it reaches the normal the whole mesh would compute.

#include "Sculpting/MeshSculptStamper.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "DynamicMesh/MeshNormals.h"
#include "Generators/SphereGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <unordered_set>
#include <utility>

namespace
{
using UE::Geometry::FDynamicMesh3;

constexpr double SphereRadius = 10.0;
const FVector3d Top(0, 0, SphereRadius);

FDynamicMesh3 MakeSphere(int32 Rings = 40, int32 Around = 60)
{
    UE::Geometry::FSphereGenerator Sphere;
    Sphere.Radius = SphereRadius;
    Sphere.NumPhi = Rings;
    Sphere.NumTheta = Around;
    return FDynamicMesh3(&Sphere.Generate());
}

FMeshSculptStamp OffsetStamp(const FVector3d& Center, double Radius, double Strength)
{
    FMeshSculptStamp Stamp;
    Stamp.Kind = EMeshSculptStampKind::Offset;
    Stamp.Center = Center;
    Stamp.Radius = Radius;
    Stamp.Strength = Strength;
    return Stamp;
}

// Mean distance of each vertex from its neighbours' average: zero for a flat, even patch.
double Roughness(const FDynamicMesh3& Mesh, const std::vector<int32>& Vertices)
{
    double Sum = 0.0;
    for (int32 VertexID : Vertices)
    {
        FVector3d Average(0, 0, 0);
        int32 Count = 0;
        Mesh.EnumerateVertexVertices(VertexID, [&](int32 Neighbour) { Average += Mesh.GetVertex(Neighbour); ++Count; });
        Sum += FVector3d::Distance(Mesh.GetVertex(VertexID), Average / double(std::max(Count, 1)));
    }
    return Sum / double(std::max<size_t>(Vertices.size(), 1));
}

double MeanAbsHeight(const FDynamicMesh3& Mesh, const std::vector<int32>& Vertices, const FVector3d& Origin, const FVector3d& Normal)
{
    double Sum = 0.0;
    for (int32 VertexID : Vertices)
        Sum += std::abs((Mesh.GetVertex(VertexID) - Origin).Dot(Normal));
    return Sum / double(std::max<size_t>(Vertices.size(), 1));
}

// The render update and the normals rely on every triangle at a moved vertex being listed, once.
bool ListsEveryTriangleAtItsMovedVertices(const FDynamicMesh3& Mesh, const FMeshSculptStampResult& Result)
{
    const std::unordered_set<int32> Moved(Result.MovedVertices.begin(), Result.MovedVertices.end());
    std::vector<int32> AtMoved;
    for (int32 TriangleID : Mesh.TriangleIndicesItr())
    {
        const auto Tri = Mesh.GetTriangle(TriangleID);
        if (Moved.count(Tri[0]) || Moved.count(Tri[1]) || Moved.count(Tri[2]))
            AtMoved.push_back(TriangleID);
    }
    std::vector<int32> Listed = Result.TouchedTriangles;
    std::sort(Listed.begin(), Listed.end());
    return Listed == AtMoved;
}

// A deterministic bump pattern on the vertices near the top, so smoothing has something to remove.
void Roughen(FDynamicMesh3& Mesh)
{
    for (int32 VertexID : Mesh.VertexIndicesItr())
    {
        const FVector3d P = Mesh.GetVertex(VertexID);
        if (P.Z > 0.5 * SphereRadius)
            Mesh.SetVertex(VertexID, P * (1.0 + 0.03 * ((VertexID % 2) ? 1.0 : -1.0)));
    }
}
} // namespace

TEST(MeshSculptStamperTest, EachBrushMovesTheVerticesUnderItTheRightWayAndNothingElse)
{
    struct FCase
    {
        const char* Name;
        EMeshSculptStampKind Kind;
        bool bRoughen;
        // Before and after, over the vertices the stamp found; true when the brush did its job.
        std::function<bool(const FDynamicMesh3& Before, const FDynamicMesh3& After, const std::vector<int32>& Moved)> Check;
    };
    const auto AllVertices = [](const std::vector<int32>& Moved, auto&& Test) {
        for (int32 VertexID : Moved)
            if (!Test(VertexID))
                return false;
        return !Moved.empty();
    };
    const FCase Cases[] = {
        {"InflateMovesOutward", EMeshSculptStampKind::Inflate, false,
         [&](const FDynamicMesh3& B, const FDynamicMesh3& A, const std::vector<int32>& Moved) {
             return AllVertices(Moved, [&](int32 V) { return A.GetVertex(V).Size() >= B.GetVertex(V).Size() - 1e-12; }) &&
                    A.GetVertex(0).Size() > B.GetVertex(0).Size();
         }},
        {"OffsetMovesAlongTheDirection", EMeshSculptStampKind::Offset, false,
         [&](const FDynamicMesh3& B, const FDynamicMesh3& A, const std::vector<int32>& Moved) {
             return AllVertices(Moved, [&](int32 V) {
                 const FVector3d Step = A.GetVertex(V) - B.GetVertex(V);
                 return Step.X == 0.0 && Step.Y == 0.0 && Step.Z >= 0.0;
             });
         }},
        {"SmoothReducesRoughness", EMeshSculptStampKind::Smooth, true,
         [&](const FDynamicMesh3& B, const FDynamicMesh3& A, const std::vector<int32>& Moved) {
             return Roughness(A, Moved) < 0.5 * Roughness(B, Moved);
         }},
        {"FlattenApproachesThePlane", EMeshSculptStampKind::Flatten, false,
         [&](const FDynamicMesh3& B, const FDynamicMesh3& A, const std::vector<int32>& Moved) {
             // The sphere's cap flattens: the spread of heights along the axis shrinks.
             double LowB = 1e300, LowA = 1e300;
             for (int32 V : Moved)
             {
                 LowB = std::min(LowB, B.GetVertex(V).Z);
                 LowA = std::min(LowA, A.GetVertex(V).Z);
             }
             return LowA > LowB;
         }},
        {"PlaneApproachesTheGivenPlane", EMeshSculptStampKind::Plane, false,
         [&](const FDynamicMesh3& B, const FDynamicMesh3& A, const std::vector<int32>& Moved) {
             const FVector3d Origin(0, 0, 0.9 * SphereRadius);
             return MeanAbsHeight(A, Moved, Origin, FVector3d(0, 0, 1)) < MeanAbsHeight(B, Moved, Origin, FVector3d(0, 0, 1));
         }},
        {"MoveFollowsTheBrush", EMeshSculptStampKind::Move, false,
         [&](const FDynamicMesh3& B, const FDynamicMesh3& A, const std::vector<int32>& Moved) {
             return AllVertices(Moved, [&](int32 V) { return (A.GetVertex(V) - B.GetVertex(V)).Y >= 0.0; }) &&
                    std::abs((A.GetVertex(0) - B.GetVertex(0)).Y - 1.0) < 1e-9;
         }},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        FDynamicMesh3 Mesh = MakeSphere();
        ASSERT_EQ(Mesh.GetVertex(0), Top) << "the generator starts at the top pole";
        if (Case.bRoughen)
            Roughen(Mesh);
        const FDynamicMesh3 Before = Mesh;
        FMeshSculptStamper Stamper(&Mesh);
        FMeshSculptStamp Stamp;
        Stamp.Kind = Case.Kind;
        Stamp.Center = Top;
        Stamp.Direction = FVector3d(0, 0, 1);
        Stamp.Radius = 3.0;
        Stamp.Strength = 1.0;
        Stamp.MoveDelta = FVector3d(0, 1, 0);
        Stamp.PlaneOrigin = FVector3d(0, 0, 0.9 * SphereRadius);
        Stamp.PlaneNormal = FVector3d(0, 0, 1);
        const FMeshSculptStampResult Result = Stamper.ApplyStamp(Stamp);
        ASSERT_FALSE(Result.MovedVertices.empty());
        EXPECT_TRUE(Case.Check(Before, Mesh, Result.MovedVertices));
        EXPECT_TRUE(ListsEveryTriangleAtItsMovedVertices(Mesh, Result));
        for (int32 VertexID : Mesh.VertexIndicesItr())
        {
            if (FVector3d::Distance(Before.GetVertex(VertexID), Top) >= Stamp.Radius)
            {
                ASSERT_EQ(Mesh.GetVertex(VertexID), Before.GetVertex(VertexID)) << "vertex " << VertexID << " is outside the brush";
            }
        }
    }
}

TEST(MeshSculptStamperTest, LaterStampsAndHitsFindVerticesThatEarlierStampsMoved)
{
    // The spatial index is from its build; vertices pushed far out must still be found and hit.
    FDynamicMesh3 Mesh = MakeSphere();
    FMeshSculptStamper Stamper(&Mesh);
    FMeshSculptStamp Stamp = OffsetStamp(Top, 3.0, 1.0);
    Stamp.Falloff = 0.0;
    for (int32 Index = 0; Index < 20; ++Index)
    {
        // Past the first few stamps the vertices under the brush have left the index's slack.
        ASSERT_TRUE(ListsEveryTriangleAtItsMovedVertices(Mesh, Stamper.ApplyStamp(Stamp))) << "stamp " << Index;
        Stamp.Center = Mesh.GetVertex(0);
    }
    EXPECT_NEAR(Mesh.GetVertex(0).Z, SphereRadius + 20 * 0.1 * 3.0, 1e-9);
    // Aiming at the raised top finds the surface where it is now, not where the index saw it.
    FVector3d Hit, Normal;
    ASSERT_TRUE(Stamper.FindHit(FRay(FVector3d(0, 0, 100), FVector3d(0, 0, -1)), false, Hit, Normal));
    EXPECT_NEAR(Hit.Z, Mesh.GetVertex(0).Z, 1e-6);
    EXPECT_GT(Normal.Z, 0.0);
}

TEST(MeshSculptStamperTest, AFrozenTargetStopsRepeatedStrokesAtOneHeightAboveItsBase)
{
    // Five strokes of ten stamps on the top; unfrozen they pile up, frozen they stop at Strength * Radius.
    const double Strength = 0.5, Radius = 3.0;
    for (const EMeshSculptStampKind Kind : {EMeshSculptStampKind::Offset, EMeshSculptStampKind::OffsetCapped})
        for (const bool bFrozen : {false, true})
        {
            SCOPED_TRACE(std::string(Kind == EMeshSculptStampKind::Offset ? "Sculpt (Normal)" : "Sculpt Max") +
                         (bFrozen ? ", frozen" : ""));
            FDynamicMesh3 Mesh = MakeSphere();
            FMeshSculptStamper Stamper(&Mesh);
            double TopAfterFirstStroke = 0.0;
            for (int32 Stroke = 0; Stroke < 5; ++Stroke)
            {
                Stamper.SetFrozenTarget(bFrozen);
                // Each stroke starts on the surface's top as it is now; Sculpt Max measures from
                // that stroke's own base plane through it.
                FMeshSculptStamp Stamp;
                Stamp.Kind = Kind;
                Stamp.Center = Mesh.GetVertex(0);
                Stamp.Radius = Radius;
                Stamp.Strength = Strength;
                Stamp.Falloff = 0.0;
                Stamp.PlaneOrigin = Mesh.GetVertex(0);
                Stamp.PlaneNormal = FVector3d(0, 0, 1);
                for (int32 Index = 0; Index < 10; ++Index)
                    Stamper.ApplyStamp(Stamp);
                if (Stroke == 0)
                    TopAfterFirstStroke = Mesh.GetVertex(0).Z;
            }
            const double Raised = Mesh.GetVertex(0).Z - SphereRadius;
            if (bFrozen)
            {
                EXPECT_NEAR(Raised, Strength * Radius, 1e-9) << "repeat strokes end where the first did";
                EXPECT_NEAR(Mesh.GetVertex(0).Z, TopAfterFirstStroke, 1e-9);
            }
            else
            {
                EXPECT_GT(Raised, 2.0 * Strength * Radius) << "without the freeze each stroke builds on the last";
            }
        }
}

TEST(MeshSculptStamperTest, RemeshingTheTouchedRegionKeepsTheMeshClosedAndManifold)
{
    FDynamicMesh3 Mesh = MakeSphere(16, 24);
    const int32 TrianglesBefore = Mesh.TriangleCount();
    FMeshSculptStamper Stamper(&Mesh);
    FMeshSculptStamp Stamp = OffsetStamp(Top, 4.0, 0.5);
    Stamp.RemeshEdgeLength = 0.4 * Stamper.GetInitialMeanEdgeLength();
    bool bChanged = false;
    for (int32 Index = 0; Index < 5; ++Index)
    {
        const FMeshSculptStampResult Result = Stamper.ApplyStamp(Stamp);
        bChanged = bChanged || Result.bTopologyChanged;
        for (int32 TriangleID : Result.TouchedTriangles)
            ASSERT_TRUE(Mesh.IsTriangle(TriangleID));
    }
    EXPECT_TRUE(bChanged);
    EXPECT_GT(Mesh.TriangleCount(), TrianglesBefore);
    EXPECT_TRUE(Mesh.CheckValidity(false));
    EXPECT_TRUE(Mesh.IsClosed());
    // Far from the brush nothing moved.
    const FDynamicMesh3 Untouched = MakeSphere(16, 24);
    for (int32 VertexID : Untouched.VertexIndicesItr())
    {
        if (Untouched.GetVertex(VertexID).Z < 0.0)
        {
            EXPECT_EQ(Mesh.GetVertex(VertexID), Untouched.GetVertex(VertexID));
        }
    }
}

namespace
{
double MeanEdgeLengthOf(const FDynamicMesh3& Mesh, const std::function<bool(int32)>& Keep)
{
    double Sum = 0.0;
    int64 Count = 0;
    for (int32 EdgeID : Mesh.EdgeIndicesItr())
    {
        if (!Keep(EdgeID))
            continue;
        const UE::Geometry::FIndex2i Ends = Mesh.GetEdgeV(EdgeID);
        Sum += FVector3d::Distance(Mesh.GetVertex(Ends.A), Mesh.GetVertex(Ends.B));
        ++Count;
    }
    return Count > 0 ? Sum / double(Count) : 0.0;
}
} // namespace

TEST(MeshSculptStamperTest, TheRemeshTargetStartsFromTheMeanEdgeOfTheWholeMesh)
{
    // Rows near a pole hold the shortest edges and come first; well over the first hundred thousand
    // triangles are pole rows here, so a mean of the first triangles alone would be far too short.
    FDynamicMesh3 Mesh = MakeSphere(600, 400);
    const double Expected = MeanEdgeLengthOf(Mesh, [](int32) { return true; });
    FMeshSculptStamper Stamper(&Mesh);
    EXPECT_NEAR(Stamper.GetInitialMeanEdgeLength(), Expected, 1e-3 * Expected);
}

TEST(MeshSculptStamperTest, RemeshStampsBringTheBrushRegionToTheTargetAndLeaveTheRestBitIdentical)
{
    // The sphere's triangles are long and thin; remeshing at a target shorter or longer than its own
    // edges must split or collapse them inside the brush, and never change a triangle away from it.
    struct FCase
    {
        const char* Name;
        double TargetScale;
    };
    const FCase Cases[] = {{"finer than the mesh", 0.6}, {"the mesh's own mean", 1.0}, {"coarser than the mesh", 1.8}};
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        const FDynamicMesh3 Original = MakeSphere(40, 60);
        FDynamicMesh3 Mesh = Original;
        FMeshSculptStamper Stamper(&Mesh);
        const double Target = Case.TargetScale * Stamper.GetInitialMeanEdgeLength();
        FMeshSculptStamp Stamp = OffsetStamp(FVector3d(SphereRadius, 0, 0), 4.0, 0.1);
        Stamp.RemeshEdgeLength = Target;
        // Up and down in turn, as a brush dwelling on one place; one remesh pass per stamp converges.
        for (int32 Index = 0; Index < 16; ++Index)
        {
            Stamp.Direction = FVector3d((Index % 2) ? -1.0 : 1.0, 0, 0);
            Stamper.ApplyStamp(Stamp);
        }
        ASSERT_TRUE(Mesh.CheckValidity(false));
        EXPECT_TRUE(Mesh.IsClosed());

        const auto Near = [&](const FVector3d& P, double Distance) { return FVector3d::Distance(P, Stamp.Center) < Distance; };
        const auto EdgeWithin = [&](double Distance) {
            return [&Mesh, &Near, Distance](int32 EdgeID) {
                const UE::Geometry::FIndex2i Ends = Mesh.GetEdgeV(EdgeID);
                return Near(Mesh.GetVertex(Ends.A), Distance) && Near(Mesh.GetVertex(Ends.B), Distance);
            };
        };
        // Away from the region's fixed border the edges are near the target.
        EXPECT_NEAR(MeanEdgeLengthOf(Mesh, EdgeWithin(0.6 * Stamp.Radius)), Target, 0.2 * Target);
        for (int32 EdgeID : Mesh.EdgeIndicesItr())
        {
            if (EdgeWithin(0.6 * Stamp.Radius)(EdgeID))
            {
                EXPECT_LE(FVector3d::Distance(Mesh.GetVertex(Mesh.GetEdgeV(EdgeID).A), Mesh.GetVertex(Mesh.GetEdgeV(EdgeID).B)),
                          4.0 / 3.0 * Target * 1.0001);
            }
        }

        // Well beyond the brush every triangle keeps its id, corners, positions and overlay values.
        const auto* UVs = Original.Attributes()->GetUVLayer(0);
        const auto* Normals = Original.Attributes()->PrimaryNormals();
        int32 Compared = 0;
        for (int32 TriangleID : Original.TriangleIndicesItr())
        {
            const UE::Geometry::FIndex3i Corners = Original.GetTriangle(TriangleID);
            if (Near(Original.GetVertex(Corners.A), 1.5 * Stamp.Radius) || Near(Original.GetVertex(Corners.B), 1.5 * Stamp.Radius) ||
                Near(Original.GetVertex(Corners.C), 1.5 * Stamp.Radius))
                continue;
            ++Compared;
            ASSERT_TRUE(Mesh.IsTriangle(TriangleID));
            ASSERT_EQ(Mesh.GetTriangle(TriangleID), Corners);
            for (int32 K = 0; K < 3; ++K)
                ASSERT_EQ(Mesh.GetVertex(Corners[K]), Original.GetVertex(Corners[K]));
            const UE::Geometry::FIndex3i UVElements = UVs->GetTriangle(TriangleID);
            const UE::Geometry::FIndex3i NormalElements = Normals->GetTriangle(TriangleID);
            ASSERT_EQ(Mesh.Attributes()->GetUVLayer(0)->GetTriangle(TriangleID), UVElements);
            ASSERT_EQ(Mesh.Attributes()->PrimaryNormals()->GetTriangle(TriangleID), NormalElements);
            for (int32 K = 0; K < 3; ++K)
            {
                ASSERT_EQ(Mesh.Attributes()->GetUVLayer(0)->GetElement(UVElements[K]), UVs->GetElement(UVElements[K]));
                ASSERT_EQ(Mesh.Attributes()->PrimaryNormals()->GetElement(NormalElements[K]), Normals->GetElement(NormalElements[K]));
            }
        }
        EXPECT_GT(Compared, Original.TriangleCount() / 2);
    }
}

TEST(MeshSculptStamperTest, RemeshedTrianglesAreFoundAndHitWhereLaterStampsMovedThem)
{
    // Remeshing makes triangles the spatial tree never saw; raising them far afterwards must not
    // hide them from the next stamps' vertex search or from the brush's ray.
    FDynamicMesh3 Mesh = MakeSphere(16, 24);
    FMeshSculptStamper Stamper(&Mesh);
    FMeshSculptStamp Stamp = OffsetStamp(Top, 3.0, 1.0);
    Stamp.Falloff = 0.0;
    Stamp.RemeshEdgeLength = 0.5 * Stamper.GetInitialMeanEdgeLength();
    for (int32 Index = 0; Index < 3; ++Index)
        Stamper.ApplyStamp(Stamp);
    Stamp.RemeshEdgeLength = 0.0;
    double Highest = 0.0;
    for (int32 Index = 0; Index < 20; ++Index)
    {
        // Each stamp is centred on the top as it is now, so it only finds it if the search does.
        Highest = 0.0;
        for (int32 VertexID : Mesh.VertexIndicesItr())
            Highest = std::max(Highest, Mesh.GetVertex(VertexID).Z);
        Stamp.Center = FVector3d(0, 0, Highest);
        ASSERT_FALSE(Stamper.ApplyStamp(Stamp).MovedVertices.empty()) << "stamp " << Index;
    }
    EXPECT_GT(Highest, SphereRadius + 15 * 0.1 * 3.0);
    FVector3d Hit, Normal;
    ASSERT_TRUE(Stamper.FindHit(FRay(FVector3d(0, 0, 100), FVector3d(0, 0, -1)), false, Hit, Normal));
    EXPECT_GT(Hit.Z, Highest - 0.5);
    EXPECT_TRUE(Mesh.CheckValidity(false));
}

namespace
{
// A stroke of stamps sweeping across the top of the sphere; Kind and remeshing as given.
void StampStroke(FMeshSculptStamper& Stamper, EMeshSculptStampKind Kind, double RemeshEdgeLength, int32 Stamps = 12)
{
    for (int32 Index = 0; Index < Stamps; ++Index)
    {
        FMeshSculptStamp Stamp;
        Stamp.Kind = Kind;
        const double Angle = 0.05 * Index;
        Stamp.Direction = FVector3d(std::sin(Angle), 0.0, std::cos(Angle));
        Stamp.Center = Stamp.Direction * SphereRadius;
        Stamp.Radius = 2.5;
        Stamp.Strength = 0.8;
        Stamp.RemeshEdgeLength = RemeshEdgeLength;
        Stamper.ApplyStamp(Stamp);
    }
}

bool SameBits(const FDynamicMesh3& A, const FDynamicMesh3& B)
{
    if (A.MaxVertexID() != B.MaxVertexID() || A.MaxTriangleID() != B.MaxTriangleID())
        return false;
    for (int32 VertexID = 0; VertexID < A.MaxVertexID(); ++VertexID)
    {
        if (A.IsVertex(VertexID) != B.IsVertex(VertexID))
            return false;
        const FVector3d PositionA = A.GetVertex(VertexID), PositionB = B.GetVertex(VertexID);
        if (A.IsVertex(VertexID) && std::memcmp(&PositionA, &PositionB, sizeof(FVector3d)) != 0)
            return false;
    }
    for (int32 TriangleID = 0; TriangleID < A.MaxTriangleID(); ++TriangleID)
    {
        if (A.IsTriangle(TriangleID) != B.IsTriangle(TriangleID) || (A.IsTriangle(TriangleID) && A.GetTriangle(TriangleID) != B.GetTriangle(TriangleID)))
            return false;
    }
    return true;
}
} // namespace

TEST(MeshSculptStamperTest, TheSameStrokeGivesTheSameMeshBitForBitEveryTime)
{
    // The vertices under a stamp are found in parallel; brushes that sum over them (Flatten) and
    // remeshing, which walks the touched triangles in order, must not see the threads' timing.
    struct FCase
    {
        const char* Name;
        EMeshSculptStampKind Kind;
        bool bRemesh;
    };
    for (const FCase& Case : {FCase{"Flatten", EMeshSculptStampKind::Flatten, false}, FCase{"Sculpt, remeshing", EMeshSculptStampKind::Offset, true}})
    {
        SCOPED_TRACE(Case.Name);
        FDynamicMesh3 First = MakeSphere(120, 160), Second = First;
        FMeshSculptStamper FirstStamper(&First), SecondStamper(&Second);
        const double EdgeLength = Case.bRemesh ? 0.5 * FirstStamper.GetInitialMeanEdgeLength() : 0.0;
        std::vector<int32> Under;
        FirstStamper.FindVerticesInSphere(Top, 2.5, Under);
        ASSERT_GT(Under.size(), 1000u);  // enough for the work to be shared among threads
        StampStroke(FirstStamper, Case.Kind, EdgeLength);
        StampStroke(SecondStamper, Case.Kind, EdgeLength);
        EXPECT_TRUE(SameBits(First, Second));
    }
}

TEST(MeshSculptStamperTest, NormalsAfterStampsAreThoseTheWholeMeshWouldGet)
{
    using UE::Geometry::FMeshNormals;
    FDynamicMesh3 Mesh = MakeSphere(40, 60);
    UE::Geometry::FDynamicMeshNormalOverlay* Overlay = Mesh.Attributes()->PrimaryNormals();
    // Hard edges under the brush: a seam along x = 0 gives the vertices on it two normals each, and
    // the vertex nearest the top gets one per triangle around it, more than a vertex usually has.
    int32 Pole = -1;
    for (int32 VertexID : Mesh.VertexIndicesItr())
        if (Pole < 0 || FVector3d::DistSquared(Mesh.GetVertex(VertexID), Top) < FVector3d::DistSquared(Mesh.GetVertex(Pole), Top))
            Pole = VertexID;
    for (int32 VertexID : Mesh.VertexIndicesItr())
    {
        if (FVector3d::Distance(Mesh.GetVertex(VertexID), Top) > 5.0)
            continue;
        std::vector<std::vector<int32>> Groups(1);
        Mesh.EnumerateVertexTriangles(VertexID, [&](int32 TriangleID) {
            if (VertexID == Pole)
                Groups.push_back({TriangleID});
            else if (Mesh.GetTriCentroid(TriangleID).X > 0.0)
                Groups[0].push_back(TriangleID);
        });
        for (const std::vector<int32>& Group : Groups)
            if (!Group.empty())
                Overlay->SplitElement(Overlay->GetElementIDAtVertex(Group[0], VertexID), Group);
    }
    // With vertex normals and without: the corners and the elements are summed on different paths.
    for (const bool bVertexNormals : {true, false})
    {
        SCOPED_TRACE(bVertexNormals);
        FDynamicMesh3 Sculpted = Mesh;
        UE::Geometry::FDynamicMeshNormalOverlay* Normals = Sculpted.Attributes()->PrimaryNormals();
        // Start from normals computed over the whole mesh, so any a stamp leaves stale shows.
        if (bVertexNormals)
        {
            Sculpted.EnableVertexNormals(FVector3f(0, 0, 1));
            for (int32 VertexID : Sculpted.VertexIndicesItr())
                Sculpted.SetVertexNormal(VertexID, FVector3f(FMeshNormals::ComputeVertexNormal(Sculpted, VertexID)));
        }
        for (int32 ElementID : Normals->ElementIndicesItr())
            Normals->SetElement(ElementID, FVector3f(FMeshNormals::ComputeOverlayNormal(Sculpted, Normals, ElementID)));
        FMeshSculptStamper Stamper(&Sculpted);
        // Remeshing stamps also redo the normals around the triangles they split, collapse and smooth.
        const double RemeshLength = 0.5 * Stamper.GetInitialMeanEdgeLength();
        const std::pair<EMeshSculptStampKind, double> Strokes[] = {
            {EMeshSculptStampKind::Offset, 0.0}, {EMeshSculptStampKind::Twist, 0.0}, {EMeshSculptStampKind::Offset, RemeshLength}};
        for (const auto& [Kind, RemeshEdgeLength] : Strokes)
        {
            SCOPED_TRACE(std::to_string(int(Kind)) + (RemeshEdgeLength > 0.0 ? ", remeshing" : ""));
            StampStroke(Stamper, Kind, RemeshEdgeLength, 4);
            for (int32 VertexID : Sculpted.VertexIndicesItr())
                if (bVertexNormals)
                    ASSERT_EQ(Sculpted.GetVertexNormal(VertexID), FVector3f(FMeshNormals::ComputeVertexNormal(Sculpted, VertexID))) << VertexID;
            for (int32 ElementID : Normals->ElementIndicesItr())
                ASSERT_EQ(Normals->GetElement(ElementID), FVector3f(FMeshNormals::ComputeOverlayNormal(Sculpted, Normals, ElementID))) << ElementID;
        }
    }
}
