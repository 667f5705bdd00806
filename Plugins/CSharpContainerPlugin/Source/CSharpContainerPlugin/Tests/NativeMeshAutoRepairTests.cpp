// The native repair on broken meshes: soups, holes, flipped faces, stacked copies and a shared test
// model with a hole come out closed and wound consistently outward; hidden inner parts go as the
// remove mode says; bad options change nothing; and the managed-style entry keeps its contract.

#include "AutoRepairTestMeshes.h"
#include "NativeMeshAutoRepair.h"

#include "GeometryBuffersConversion.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>

namespace
{
using namespace AutoRepairTest;

// Builds damaged meshes from a clean cube, runs them through the native repair and checks the
// status, closedness, winding and volume of what comes back. The soup helpers take their triangles
// by value and pick them by index, so they can be nested and the caller's cube stays as it was.
// SoupMesh turns a soup into a mesh with three separate vertices per triangle, 36 for a cube,
// which later shows whether a refused mesh was touched. Most tests call NativeAutoRepairMesh on a
// mesh in place; the last goes through the blob entry and its callback.
FTriangleSoup Flipped(FTriangleSoup Soup, std::initializer_list<size_t> Which)
{
    // Swapping two corners reverses a triangle's winding and leaves its positions alone.
    for (size_t Index : Which)
        std::swap(Soup[Index][1], Soup[Index][2]);
    return Soup;
}

FTriangleSoup Without(FTriangleSoup Soup, std::initializer_list<size_t> Which)
{
    // The indices refer to the soup as passed in, so leaving out one triangle does not shift the
    // others: {10, 11} on the cube keeps triangles 0 to 9.
    FTriangleSoup Kept;
    for (size_t Index = 0; Index < Soup.size(); ++Index)
        if (std::find(Which.begin(), Which.end(), Index) == Which.end())
            Kept.push_back(Soup[Index]);
    return Kept;
}

FTriangleSoup WithCopies(FTriangleSoup Soup, std::initializer_list<size_t> Which)
{
    // The copies go at the end, so existing indices still name the same triangles; {2, 4} on the
    // 12-triangle cube gives 14.
    const FTriangleSoup Original = Soup;
    for (size_t Index : Which)
        Soup.push_back(Original[Index]);
    return Soup;
}

FTriangleSoup Concatenated(FTriangleSoup First, const FTriangleSoup& Second)
{
    First.insert(First.end(), Second.begin(), Second.end());
    return First;
}

// Welded cube whose triangle 5 is flipped: a mesh that holds together but is wound inconsistently.
FDynamicMesh3 WeldedCubeWithFlippedFace()
{
    FDynamicMesh3 Mesh;
    const FTriangleSoup Soup = CubeTriangles();
    // Position N in Corners must belong to vertex ID N. That holds because a vertex is appended to
    // both together and the mesh starts empty.
    std::vector<FVector3d> Corners;
    for (size_t Index = 0; Index < Soup.size(); ++Index)
    {
        int32 IDs[3];
        for (int32 Corner = 0; Corner < 3; ++Corner)
        {
            const FVector3d& Position = Soup[Index][size_t(Corner)];
            // Exact comparison is enough here, since cube corners that coincide are expected to
            // have identical coordinates.
            auto Found = std::find(Corners.begin(), Corners.end(), Position);
            if (Found == Corners.end())
            {
                Corners.push_back(Position);
                IDs[Corner] = Mesh.AppendVertex(Position);
            }
            else
                IDs[Corner] = int32(Found - Corners.begin());
        }
        // The IDs are swapped after the lookup, so the triangle still shares its vertices with its
        // neighbours and only its winding disagrees.
        if (Index == 5)
            std::swap(IDs[1], IDs[2]);
        Mesh.AppendTriangle(IDs[0], IDs[1], IDs[2]);
    }
    return Mesh;
}

void ExpectClosedAndOutward(const FDynamicMesh3& Mesh)
{
    EXPECT_GT(Mesh.TriangleCount(), 0);
    EXPECT_TRUE(Mesh.IsClosed());
    EXPECT_TRUE(IsConsistentlyOriented(Mesh));
    // Consistent orientation alone would also accept a cube turned wholly inside out. The sign of
    // the volume tells the two apart, and it means something only for a closed mesh.
    EXPECT_GT(SignedVolume(Mesh), 0.0);
}
} // namespace

TEST(NativeMeshAutoRepair, BrokenMeshesComeOutClosedAndOutward)
{
    struct FCase
    {
        const char* Name;
        FDynamicMesh3 Mesh;
        double Volume;
    };
    // In the stacked case triangle 4 occurs three times, once with reversed winding, and triangle
    // 2 twice: 12 + 2 + 1 = 15 triangles go in and 12 must come out.
    const FTriangleSoup Cube = CubeTriangles();
    FCase Cases[] = {
        {"soup", SoupMesh(Cube), 8.0},
        {"missing face", SoupMesh(Without(Cube, {10, 11})), 8.0},
        {"flipped soup faces", SoupMesh(Flipped(Cube, {0, 3, 7})), 8.0},
        {"flipped welded face", WeldedCubeWithFlippedFace(), 8.0},
        {"stacked copies, both windings", SoupMesh(Concatenated(WithCopies(Cube, {2, 4}), Flipped({Cube[4]}, {0}))), 8.0},
        {"inside out", SoupMesh(Flipped(Cube, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11})), 8.0},
    };
    for (FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        // The repair works in place on Case.Mesh, which is why the cases are not const. A failed
        // ASSERT leaves the whole test, so the cases after it do not run.
        ASSERT_EQ(NativeAutoRepairMesh(Case.Mesh, FAutoRepairOptionsRecord{}), ENativeAutoRepairStatus::Ok);
        ExpectClosedAndOutward(Case.Mesh);
        EXPECT_NEAR(SignedVolume(Case.Mesh), Case.Volume, 1e-9);
        // Twelve triangles means that surplus copies are gone and that the missing face was filled
        // with just two.
        EXPECT_EQ(Case.Mesh.TriangleCount(), 12);
    }
}

TEST(NativeMeshAutoRepair, SharedModelWithAHoleIsClosed)
{
    const std::string Path = "/usr/share/assimp/models/STL/sphereWithHole.stl";
    if (!std::filesystem::exists(Path))
        GTEST_SKIP() << "the shared test models are not installed";
    FDynamicMesh3 Mesh = SoupMesh(ReadAsciiStl(Path));
    // These checks guard the test itself: a file that was read badly or had no hole would
    // otherwise let the repair pass without doing anything.
    ASSERT_GT(Mesh.TriangleCount(), 100);
    ASSERT_FALSE(Mesh.IsClosed());
    const int32 Before = Mesh.TriangleCount();
    ASSERT_EQ(NativeAutoRepairMesh(Mesh, FAutoRepairOptionsRecord{}), ENativeAutoRepairStatus::Ok);
    ExpectClosedAndOutward(Mesh);
    // Guards against a repair that reaches a closed mesh by throwing away much of the surface.
    EXPECT_GE(Mesh.TriangleCount(), Before);
}

TEST(NativeMeshAutoRepair, RemoveModeDecidesAboutAnEnclosedPart)
{
    struct FCase
    {
        int32 RemoveMode;
        int32 Triangles;
    };
    // Mode 0 keeps both cubes, 2 x 12 = 24 triangles; modes 1 and 2 leave 12, a single cube.
    const FCase Cases[] = {{0, 24}, {1, 12}, {2, 12}};
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.RemoveMode);
        FDynamicMesh3 Mesh = SoupMesh(Concatenated(CubeTriangles(FVector3d(0, 0, 0), 2.0), CubeTriangles(FVector3d(0, 0, 0), 0.5)));
        FAutoRepairOptionsRecord Options;
        Options.RemoveMode = Case.RemoveMode;
        ASSERT_EQ(NativeAutoRepairMesh(Mesh, Options), ENativeAutoRepairStatus::Ok);
        EXPECT_EQ(Mesh.TriangleCount(), Case.Triangles);
        EXPECT_TRUE(Mesh.IsClosed());
    }
}

TEST(NativeMeshAutoRepair, BadOptionsAndPositionsChangeNothing)
{
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    // Each row differs in one value from the accepted pattern {1, 1e-6, 1e-4, 5, 0}, so a refusal
    // can be traced to that value. The fourth value is tried on both sides of its range, with -1
    // and 101.
    const FAutoRepairOptionsRecord Cases[] = {
        {1, NaN, 1e-4, 5, 0}, {1, 1e-6, -1.0, 5, 0}, {1, 1e-6, 1e-4, 101, 0}, {1, 1e-6, 1e-4, -1, 0}, {1, 1e-6, 1e-4, 5, 3},
    };
    for (const FAutoRepairOptionsRecord& Options : Cases)
    {
        FDynamicMesh3 Mesh = SoupMesh(CubeTriangles());
        EXPECT_EQ(NativeAutoRepairMesh(Mesh, Options), ENativeAutoRepairStatus::InvalidOptions);
        // Still 36 separate vertices: had any welding happened before the refusal, the cube's
        // shared corners would have lowered the count.
        EXPECT_EQ(Mesh.VertexCount(), 36);
    }
    for (const double Bad : {NaN, std::numeric_limits<double>::infinity()})
    {
        FTriangleSoup Soup = CubeTriangles();
        // One bad coordinate in one triangle must be enough to refuse the whole mesh, as
        // InvalidInput and not as InvalidOptions.
        Soup[3][1].Y = Bad;
        FDynamicMesh3 Mesh = SoupMesh(Soup);
        EXPECT_EQ(NativeAutoRepairMesh(Mesh, FAutoRepairOptionsRecord{}), ENativeAutoRepairStatus::InvalidInput);
        EXPECT_EQ(Mesh.VertexCount(), 36);
    }
}

TEST(NativeMeshAutoRepair, EntryCallsBackOnlyWithARepairedMesh)
{
    struct FReceived
    {
        int32 Calls = 0;
        FDynamicMesh3 Mesh;
    };
    // The lambda captures nothing, so that the unary plus below can turn it into a plain function
    // pointer; its state travels through Context instead.
    const auto Receive = [](const FGeometryBlobSpan* Result, void* Context) {
        auto* Received = static_cast<FReceived*>(Context);
        ++Received->Calls;
        // Decoding happens inside the callback, so the test needs nothing from the result blob
        // after the callback returns.
        GeometryBuffersToMesh(Result->Data, Result->Size, Received->Mesh);
    };
    struct FCase
    {
        const char* Name;
        FDynamicMesh3 Input;
        ENativeAutoRepairStatus Status;
    };
    FCase Cases[] = {{"open cube", SoupMesh(Without(CubeTriangles(), {0})), ENativeAutoRepairStatus::Ok},
                     {"empty mesh", FDynamicMesh3(), ENativeAutoRepairStatus::InvalidInput}};
    for (FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        std::vector<uint8> Blob;
        bool bCompacted = false;
        // The empty mesh has to convert as well, so that its refusal comes from the entry and not
        // from this step.
        ASSERT_TRUE(MeshToGeometryBuffers(Case.Input, Blob, bCompacted));
        // The span only points into Blob, which therefore has to stay alive and unchanged during
        // the call.
        const FGeometryBlobSpan Span{Blob.data(), int64(Blob.size())};
        FReceived Received;
        FAutoRepairOptionsRecord Options;
        int32 Status = -1;
        NativeAutoRepairMeshEntry(&Span, +Receive, &Received, &Options, &Status);
        EXPECT_EQ(Status, int32(Case.Status));
        EXPECT_EQ(Received.Calls, Case.Status == ENativeAutoRepairStatus::Ok ? 1 : 0);
        if (Received.Calls)
        {
            // ExpectClosedAndOutward does not fit here: a mesh returned through the entry has the
            // opposite winding, so its signed volume is negative.
            EXPECT_TRUE(Received.Mesh.IsClosed());
            EXPECT_LT(SignedVolume(Received.Mesh), 0.0) << "returned wound the other way";
        }
    }
    // A blob that lies about its size is refused before anything is read.
    const FGeometryBlobSpan Broken{nullptr, 64};
    int32 Status = -1;
    FReceived Received;
    FAutoRepairOptionsRecord Options;
    NativeAutoRepairMeshEntry(&Broken, +Receive, &Received, &Options, &Status);
    EXPECT_EQ(Status, int32(ENativeAutoRepairStatus::InvalidInput));
    EXPECT_EQ(Received.Calls, 0);
}
