// Which texels the stamp-based edit reads and writes, checked against the rule written out the
// slow way: every surface texel strictly within 2 x the region radius of the centre whose stamp
// coordinates on its own triangle lie on [0, 1]^2. The capture must take exactly those texels at
// their pixels and colours, and the write must give exactly those (less the transparent ones) the
// bilinear sample's colour, on a waved sheet under a turned stamp so nothing lines up with the
// texel grid. The live stamp's write walks the same texels and must take exactly those too.

#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "Spatial/DynamicMeshAABBTree3.h"
#include "Tools/LiveStamp/QKLiveStampWrite.h"
#include "Tools/StampEdit/QKStampImages.h"
#include "Tools/Stamps/QKStamp.h"
#include "Tools/Stamps/QKStampROI.h"
#include "Tools/TexturePaint/QKSurfaceCache.h"
#include "Tools/TexturePaint/QKTexelChangeList.h"
#include "ZVImageSampling.h"
#include "ZorvaneCore/ImageSampling.h"
#include "ZorvaneCore/SRGBColor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <tuple>

using UE::Geometry::FDynamicMesh3;

namespace
{
// Small enough for the slow rule to visit each surface texel in every test.
constexpr int32 TextureSize = 256;
constexpr int32 Cells = 24;
constexpr double Extent = 100.0;

// The two directions have different wavelengths, so the sheet bends both ways and neighbouring
// triangles are not coplanar.
double Height(double X, double Y) { return 6.0 * std::sin(X / 15.0) * std::cos(Y / 19.0); }

// A waved sheet whose UVs fill [0.1, 0.9]^2 of the texture.
FDynamicMesh3 WavedSheet()
{
    FDynamicMesh3 Mesh;
    // Counts to Cells inclusive, which gives 25 vertices a side. They are appended row by row, so
    // the vertex at (I, J) gets the ID J * 25 + I, and the Vertex lambda below depends on that
    // order.
    for (int32 J = 0; J <= Cells; ++J)
        for (int32 I = 0; I <= Cells; ++I)
        {
            const double X = Extent * I / Cells, Y = Extent * J / Cells;
            Mesh.AppendVertex(FVector3d(X, Y, Height(X, Y)));
        }
    auto Vertex = [](int32 I, int32 J) { return J * (Cells + 1) + I; };
    for (int32 J = 0; J < Cells; ++J)
        for (int32 I = 0; I < Cells; ++I)
        {
            // The two triangles of a cell share its diagonal and wind the same way, which keeps
            // the normals consistent over the sheet.
            Mesh.AppendTriangle(Vertex(I, J), Vertex(I + 1, J), Vertex(I + 1, J + 1));
            Mesh.AppendTriangle(Vertex(I, J), Vertex(I + 1, J + 1), Vertex(I, J + 1));
        }
    Mesh.EnableAttributes();
    UE::Geometry::FDynamicMeshUVOverlay* UVs = Mesh.Attributes()->PrimaryUV();
    UVs->ClearElements();
    // One UV element per vertex, appended in vertex order, so element IDs equal vertex IDs. That
    // is why the loop below can pass a triangle's vertex IDs as its UV elements.
    for (int32 VertexID = 0; VertexID < Mesh.MaxVertexID(); ++VertexID)
    {
        const FVector3d P = Mesh.GetVertex(VertexID);
        // For example X = 50 maps to U = 0.5. The margin of 0.1 on each side leaves texels that
        // belong to no triangle.
        const float UV[2] = {float(0.1 + 0.8 * P.X / Extent), float(0.1 + 0.8 * P.Y / Extent)};
        UVs->AppendElement(UV);
    }
    for (int32 Triangle = 0; Triangle < Mesh.MaxTriangleID(); ++Triangle)
        UVs->SetTriangle(Triangle, Mesh.GetTriangle(Triangle));
    return Mesh;
}

// The sheet, its paint surface and one stamp region laid on it. The cached texels and the region
// refer to triangles of Mesh, so the mesh must stay unchanged once the scene is built.
struct FStampScene
{
    FDynamicMesh3 Mesh = WavedSheet();
    std::vector<FColor> Pixels;
    FQKPaintSurface Surface;
    FQKStampROI Region;
    FVector3d Center;

    explicit FStampScene(double Radius)
    {
        Pixels.resize(size_t(TextureSize) * TextureSize);
        // Red follows the pixel index and green the row, so nearby texels differ and a colour
        // taken from the wrong texel shows up. Pixel 1000 gets red 1000 % 239 = 44 and green 3.
        for (size_t Pixel = 0; Pixel < Pixels.size(); ++Pixel)
            Pixels[Pixel] = FColor(uint8(Pixel % 239), uint8(Pixel / TextureSize % 241), 77, 255);
        // Checked with EXPECT because the ASSERT macros return from the function and cannot be
        // used in a constructor.
        EXPECT_EQ(QK::InitializePaintSurface(Surface, Mesh, TextureSize, TextureSize, Pixels, true, -1), 0);
        // The point falls inside a cell and its height comes from the smooth formula, so it need
        // not lie exactly on a flat triangle. The tree therefore looks up the nearest triangle as
        // the seed.
        Center = FVector3d(47.0, 53.0, Height(47.0, 53.0));
        UE::Geometry::FDynamicMeshAABBTree3 Tree(&Mesh, true);
        double Distance = 0;
        const int32 Seed = Tree.FindNearestTriangle(Center, Distance);
        const FVector3d Normal = QK::GetTriangleNormalAtPoint(Mesh, Seed, Center);
        EXPECT_TRUE(QK::BuildStampROIMesh(Region, Mesh, Seed, QK::MakeStampFrameAlignedToAxes(Center, Normal, 33.0), Radius));
    }

    /** The texels the rule names, with their stamp coordinates, by texel index. */
    std::map<int32, FVector2f> ExpectedTexels() const
    {
        // Keyed by texel index, so each texel appears once and can be looked up when the changes
        // are checked.
        std::map<int32, FVector2f> Expected;
        const FQKSurfaceCache& Cache = *Surface.SurfaceCache;
        const double Reach = 2.0 * Region.Radius;
        for (int32 Index = 0; Index < Cache.NumTexels(); ++Index)
        {
            const FQKSurfaceTexel& Texel = Cache.Texels[size_t(Index)];
            const FVector3d P(Texel.Position.x, Texel.Position.y, Texel.Position.z);
            // A texel exactly at the reach is left out. With radius 18 the reach is 36, so the
            // squared distance has to be below 1296.
            if ((P - Center).SquaredLength() >= Reach * Reach)
                continue;
            // The coordinates are asked for on the texel's own triangle; where there are none, the
            // texel is not expected.
            const std::optional<FVector2f> UV = QK::GetStampCoordinates(Region, Mesh, Texel.TriangleID, P);
            // Both ends of the range count, so a coordinate of exactly 1 is on the square and
            // callers have to clamp the pixel they derive from it.
            if (UV && UV->X >= 0 && UV->X <= 1 && UV->Y >= 0 && UV->Y <= 1)
                Expected.emplace(Index, *UV);
        }
        return Expected;
    }
};

// A stamp image with colour everywhere and a transparent band, so the write skips some texels.
FImage PatternedStamp(int32 Size)
{
    FImage Image(Size, Size, ERawImageFormat::BGRA8, EGammaSpace::sRGB);
    for (int32 Y = 0; Y < Size; ++Y)
        for (int32 X = 0; X < Size; ++X)
        {
            // With Size 40 the columns 14 to 19 have alpha 0, and elsewhere alpha runs from 60 to
            // 99. No pixel is fully opaque, so every write is a real blend and a plain overwrite
            // would be noticed.
            const FColor Color(uint8(X * 7), uint8(Y * 5), uint8((X + Y) * 3), X > Size / 3 && X < Size / 2 ? 0 : uint8(60 + Y));
            std::memcpy(&Image.RawData[(size_t(Y) * Size + X) * 4], &Color, 4);
        }
    return Image;
}
} // namespace

TEST(StampBasedEditTexels, CaptureTakesExactlyTheTexelsOnTheSquare)
{
    // The largest radius reaches 90 units, well past the edges of the sheet, which lie about 50
    // from the centre.
    for (const double Radius : {6.0, 18.0, 45.0})
    {
        SCOPED_TRACE(Radius);
        const FStampScene Scene(Radius);
        const std::map<int32, FVector2f> Expected = Scene.ExpectedTexels();
        // Guards against a pass in which both lists are simply empty.
        ASSERT_GT(Expected.size(), 20u);
        // Width and height differ so that swapped axes cannot go unnoticed.
        constexpr int32 W = 64, H = 48;
        std::vector<std::tuple<int32, int32, float, float, float>> Want, Got;
        for (const auto& [Index, UV] : Expected)
        {
            const ZV::Vector4f& C = (*Scene.Surface.TexelColors)[size_t(Index)];
            // A coordinate of 0.5 gives column 32 and row 24. A coordinate of 1 would give column
            // 64, one past the end, and is clamped to 63.
            Want.emplace_back(std::clamp(int32(std::floor(float(W) * UV.X)), 0, W - 1),
                              std::clamp(int32(std::floor(float(H) * UV.Y)), 0, H - 1), C.x, C.y, C.z);
        }
        for (const FQKStampSample& Sample : QK::CollectStampSamples(Scene.Region, Scene.Mesh, Scene.Center, Scene.Surface, W, H))
            Got.emplace_back(Sample.PixelX, Sample.PixelY, Sample.Color.x, Sample.Color.y, Sample.Color.z);
        // Several texels can land on one pixel and the order of collection does not matter, so
        // both lists are sorted and compared with their duplicates. The colours must match
        // exactly, as they are only copied.
        std::sort(Want.begin(), Want.end());
        std::sort(Got.begin(), Got.end());
        EXPECT_EQ(Got, Want);
    }
}

TEST(StampBasedEditTexels, WriteGivesEveryOpaqueTexelOnTheSquareItsBilinearSample)
{
    FStampScene Scene(18.0);
    const std::map<int32, FVector2f> Expected = Scene.ExpectedTexels();
    // Copied before the write, because the target below points at the scene's own surface and
    // pixels.
    const std::vector<ZV::Vector4f> Before(Scene.Surface.TexelColors->begin(), Scene.Surface.TexelColors->end());
    const FImage Stamp = PatternedStamp(40);
    FQKTexelChangeList Changes;
    const QK::FQKStampApplyTarget Target{&Scene.Surface, &Scene.Pixels, TextureSize, true};
    EXPECT_TRUE(QK::ApplyStampImageToSurface(Scene.Region, Scene.Mesh, Scene.Center, Stamp, Target, Changes));

    std::map<int32, FQKTexelColorChange> ByTexel;
    // The changes come in segments, flattened here into one map. Emplace refuses a key it already
    // holds, which is how a texel listed twice is found.
    for (const std::span<const FQKTexelColorChange> Segment : Changes.GetSegments())
        for (const FQKTexelColorChange& Change : Segment)
            EXPECT_TRUE(ByTexel.emplace(Change.TexelIndex, Change).second) << "texel " << Change.TexelIndex << " listed twice";
    size_t Transparent = 0;
    for (const auto& [Index, UV] : Expected)
    {
        uint32 Packed = 0;
        // The image bytes B, G, R, A read as one little-endian integer put alpha in the top byte,
        // then red, green and blue. The colour (10, 20, 30, 255) is 0xFF0A141E, which explains the
        // shifts below.
        ASSERT_TRUE(SampleImageRGBA8(reinterpret_cast<const uint32*>(Stamp.RawData.data()), Stamp.SizeX, Stamp.SizeY,
                                     FVector2d(UV.X, UV.Y), Packed, false));
        const auto Found = ByTexel.find(Index);
        if ((Packed >> 24) == 0)
        {
            ++Transparent;
            EXPECT_EQ(Found, ByTexel.end()) << "transparent texel " << Index << " written";
            continue;
        }
        ASSERT_NE(Found, ByTexel.end()) << "texel " << Index << " not written";
        const ZV::Vector4f& Old = Before[size_t(Index)];
        // Alpha is a plain fraction and is not sRGB-decoded: a byte of 80 moves the texel about
        // 0.31 of the way to the stamp colour. The mixing itself is done on linear values.
        const float A = float(Packed >> 24) / 255.0f;
        auto Decode = [](uint32 Byte) { return ZV::SRGBToLinear(uint8(Byte), uint8(Byte), uint8(Byte)).x; };
        const FLinearColor& After = Found->second.After;
        EXPECT_NEAR(After.R, Old.x + (Decode((Packed >> 16) & 0xFF) - Old.x) * A, 1e-6f);
        EXPECT_NEAR(After.G, Old.y + (Decode((Packed >> 8) & 0xFF) - Old.y) * A, 1e-6f);
        EXPECT_NEAR(After.B, Old.z + (Decode(Packed & 0xFF) - Old.z) * A, 1e-6f);
        // The stamp's alpha only weighs the blend; the texel keeps its own.
        EXPECT_EQ(After.A, Old.w);
        EXPECT_EQ(Found->second.Before.R, Old.x);
        const FQKSurfaceTexel& Texel = Scene.Surface.SurfaceCache->Texels[size_t(Index)];
        EXPECT_EQ(Scene.Pixels[size_t(Texel.Y) * TextureSize + size_t(Texel.X)], QK::LinearToTexelColor(After, true));
        // Tiles are 64 texels wide, so this texture has four per row, and texel (130, 70) belongs
        // to tile 2 + 1 * 4 = 6.
        EXPECT_EQ(Scene.Surface.DirtyTiles->Flags[size_t(Texel.X / 64 + (Texel.Y / 64) * Scene.Surface.DirtyTiles->TileColumns)], 255);
    }
    // Shows that the transparent band really fell on the square, so the skipping was tested.
    EXPECT_GT(Transparent, 0u);
    // Each opaque texel was found above, so matching totals mean that nothing off the square was
    // written.
    EXPECT_EQ(ByTexel.size() + Transparent, Expected.size());
}

TEST(StampBasedEditTexels, LiveStampWriteBlendsExactlyTheTexelsOnTheSquare)
{
    FStampScene Scene(18.0);
    const std::map<int32, FVector2f> Expected = Scene.ExpectedTexels();
    // Starts as a copy of all texels, so the final loop also notices a change to one that should
    // have been left alone.
    std::vector<ZV::Vector4f> Want(Scene.Surface.TexelColors->begin(), Scene.Surface.TexelColors->end());
    const FImage Image = PatternedStamp(40);
    FQKStamp Stamp;
    Stamp.Width = Stamp.Height = 40;
    Stamp.Pixels.resize(40 * 40);
    // The length comes from the image, so Pixels must already hold 40 * 40 entries of four bytes.
    std::memcpy(Stamp.Pixels.data(), Image.RawData.data(), Image.RawData.size());
    for (const auto& [Index, UV] : Expected)
    {
        uint8 Sample[4];
        // This sampler takes pixel coordinates where the one in the test above takes fractions,
        // hence the factor of 40.
        ASSERT_TRUE(ZV::SampleImageBilinearRGBA8(Image.RawData.data(), 40, 40, ZV::Vector2d{double(UV.X) * 40, double(UV.Y) * 40}, Sample));
        // The sampled bytes keep the B, G, R, A order of the image, so red is at index 2 and blue
        // at index 0.
        const ZV::Vector4f Decoded = ZV::SRGBToLinear(Sample[2], Sample[1], Sample[0], Sample[3]);
        ZV::Vector4f& C = Want[size_t(Index)];
        // With a weight of 0 the colour comes out unchanged, which is why a transparent sample can
        // be written as a no-op.
        C = {C.x + (Decoded.x - C.x) * Decoded.w, C.y + (Decoded.y - C.y) * Decoded.w, C.z + (Decoded.z - C.z) * Decoded.w, C.w};
    }

    std::vector<FQKTexelColorChange> Changes;
    const QK::FQKStampApplyTarget Target{&Scene.Surface, &Scene.Pixels, TextureSize, true};
    EXPECT_TRUE(QK::ApplyLiveStampToSurface(Scene.Region, Scene.Mesh, Scene.Center, Stamp, Target, Changes));
    EXPECT_EQ(Changes.size(), Expected.size()) << "transparent samples are written too, as no-ops";
    for (const FQKTexelColorChange& Change : Changes)
        EXPECT_TRUE(Expected.count(Change.TexelIndex)) << "texel " << Change.TexelIndex << " is off the square";
    for (size_t Index = 0; Index < Want.size(); ++Index)
    {
        const ZV::Vector4f& Got = (*Scene.Surface.TexelColors)[Index];
        // Compared exactly, without a tolerance, so the live write has to give the same floats as
        // the blend above. ASSERT stops at the first bad texel instead of reporting thousands.
        ASSERT_TRUE(Got.x == Want[Index].x && Got.y == Want[Index].y && Got.z == Want[Index].z && Got.w == Want[Index].w)
            << "texel " << Index;
        const FQKSurfaceTexel& Texel = Scene.Surface.SurfaceCache->Texels[Index];
        // For untouched texels this also checks that encoding the linear colour gives back the
        // original pixel.
        ASSERT_EQ(Scene.Pixels[size_t(Texel.Y) * TextureSize + size_t(Texel.X)], QK::LinearToTexelColor(Want[Index], true))
            << "texel " << Index;
    }
}
