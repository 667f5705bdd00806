// The 3D text component with the shipped font: closed, manifold solids for plain, accented and
// Greek text, one shape per filled glyph region (counters become holes, dots and accents their own
// shapes), the block scaled to its maximum height, generation at the next tick, and a clear
// failure for a font that cannot be read.

#include "Components/Text3DComponent.h"

#include <gtest/gtest.h>

namespace
{
UText3DComponent* MakeText(const char* Text)
{
    UText3DComponent* Component = NewObject<UText3DComponent>(GetTransientPackage());
    Component->SetText(Text);
    Component->SetHasMaxHeight(true);
    Component->SetMaxHeight(10.0f);
    Component->SetHorizontalAlignment(ETextGlyphAlignment::Center);
    return Component;
}
} // namespace

TEST(Text3DComponent, TextBecomesClosedManifoldGlyphSolids)
{
    struct FCase
    {
        const char* Text;
        size_t Shapes, Holes;
    };
    // L a b e l (a, b and e have counters); G r ö(o + two dots) ß e; Ω μ έ(ε + accent) γ α;
    // a line break between two letters.
    for (const FCase& Case : {FCase{"Label", 5, 3}, FCase{"Größe", 7, 2}, FCase{"Ωμέγα", 6, 1}, FCase{"A\nB", 2, 3}})
    {
        SCOPED_TRACE(Case.Text);
        UText3DComponent* Component = MakeText(Case.Text);
        ASSERT_TRUE(Component->GenerateNow()) << std::string(Component->GetLastError());
        size_t Holes = 0;
        for (const UE::Geometry::FPolygonWithHoles2d& Shape : Component->GetOutlines())
            Holes += Shape.Holes.size();
        EXPECT_EQ(Component->GetOutlines().size(), Case.Shapes);
        EXPECT_EQ(Holes, Case.Holes);
        const UE::Geometry::FDynamicMesh3& Mesh = Component->GetTextMesh();
        EXPECT_GT(Mesh.TriangleCount(), 0);
        EXPECT_TRUE(Mesh.IsClosed());
        EXPECT_TRUE(Mesh.CheckValidity(false));
        const UE::Geometry::FAxisAlignedBox3d Bounds = Mesh.GetBounds();
        EXPECT_LE(Bounds.Height(), 10.0 + 1e-9) << "the block fits its maximum height";
        EXPECT_GT(Bounds.Height(), 4.0);
        EXPECT_NEAR(Bounds.Min.X + Bounds.Max.X, 0.0, 0.2 * Bounds.Width()) << "centred about x = 0";
    }
}

TEST(Text3DComponent, GenerationWaitsForTheTickAndBadFontsFailClearly)
{
    UText3DComponent* Component = MakeText("Hi");
    int32 Generated = 0;
    Component->OnTextGenerated.AddLambda([&]() { ++Generated; });
    Component->Rebuild();
    EXPECT_EQ(Generated, 0);
    EXPECT_TRUE(Component->IsGenerationPending());
    Component->TickComponent(0.016f, LEVELTICK_All, nullptr);
    EXPECT_EQ(Generated, 1);
    EXPECT_FALSE(Component->IsGenerationPending());

    Component->SetText("");
    ASSERT_TRUE(Component->GenerateNow());
    EXPECT_TRUE(Component->GetOutlines().empty());
    EXPECT_EQ(Component->GetTextMesh().TriangleCount(), 0);

    Component->SetText("Hi");
    Component->SetFontPath("/nonexistent/font.ttf");
    EXPECT_FALSE(Component->GenerateNow());
    EXPECT_FALSE(std::string(Component->GetLastError()).empty());
    EXPECT_TRUE(Component->GetOutlines().empty());
    EXPECT_EQ(Generated, 3) << "every generation is reported, failed or not";

    Component->SetMaxHeight(0.25f);
    EXPECT_FLOAT_EQ(Component->GetMaxHeight(), 1.0f) << "the component keeps at least 1.0";
}
