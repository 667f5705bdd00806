// The "Tex Util" tool end to end: its four operations against expected images, Expand scaling only
// the UVs of the edited material, one undo step per Apply, an object without material, and the
// panel from the tool-UI registry.

#include "TexturePaintFixture.h"

#include "FrameworkUI/ZVToolUISubsystem.h"
#include "Tools/TextureUtility/QKTextureUtilityToolUI.h"
#include "ZorvaneUI/ButtonWidgets.h"
#include "ZorvaneUI/TextWidgets.h"

#include <gtest/gtest.h>

namespace
{
// A W x H image whose pixel (x, y) has red x, green y, blue 7, alpha 200.
FImage Gradient(int32 Width, int32 Height)
{
    FImage Image(Width, Height, ERawImageFormat::BGRA8, EGammaSpace::sRGB);
    for (int32 Y = 0; Y < Height; ++Y)
        for (int32 X = 0; X < Width; ++X)
        {
            // Rows are packed without padding at four bytes a pixel: in an image 40 wide, pixel
            // (3, 2) starts at byte (2 * 40 + 3) * 4 = 332.
            uint8* Pixel = &Image.RawData[(size_t(Y) * Width + X) * 4];
            // BGRA8 stores blue first, so red goes to byte 2. The uint8 casts wrap at 256, so a
            // pixel's colour identifies its position only in images up to 256 a side.
            Pixel[0] = 7, Pixel[1] = uint8(Y), Pixel[2] = uint8(X), Pixel[3] = 200;
        }
    return Image;
}

// Reads the UV through the triangle's corner, not through the vertex, so two triangles sharing a
// vertex can give different values along a seam. A Corner other than 0 or 1 gives the third one.
FVector2f ElementUV(const UE::Geometry::FDynamicMesh3& Mesh, int32 Triangle, int32 Corner)
{
    FVector2f A, B, C;
    Mesh.Attributes()->GetUVLayer(0)->GetTriElements(Triangle, A, B, C);
    return Corner == 0 ? A : (Corner == 1 ? B : C);
}
} // namespace

class FTextureUtilityToolTest : public FTexturePaintFixture
{
protected:
    UQKTextureUtilityTool* StartOn(UDynamicMeshSO* Object)
    {
        // The selection has to be in place before the tool starts, as that is how it is given its
        // object.
        Select({Object});
        return Start<UQKTextureUtilityTool>("Tex Util");
    }
};

TEST_F(FTextureUtilityToolTest, OperationsGiveTheExpectedImages)
{
    // Width and height differ and both are below 64, so a swap of the axes shows up and Expand
    // leaves a margin on the right and at the bottom.
    const FImage Source = Gradient(40, 24);
    FImage Resized;
    // The Resize case is held against FImage's own resampling. Its lambda captures Resized by
    // reference, so the image must outlive the loop.
    ASSERT_TRUE(Source.ResizeTo(Resized, 64, 64, ERawImageFormat::BGRA8, EGammaSpace::sRGB));
    const struct
    {
        EQKTextureUtilityOperation Operation;
        int32 ExpectedSize[2];
        // Expected pixel (x, y) of the result.
        std::function<FColor(int32, int32)> Expected;
    } Cases[] = {
        {EQKTextureUtilityOperation::Expand, {64, 64},
         [](int32 X, int32 Y) { return X < 40 && Y < 24 ? FColor(uint8(X), uint8(Y), 7, 200) : FColor(255, 255, 255, 255); }},
        {EQKTextureUtilityOperation::Resize, {64, 64}, [&](int32 X, int32 Y) { return PixelOf(Resized, X, Y); }},
        // Fill colour (1, 0.5, 0) with alpha 0.5: sRGB 188 for the half, alpha 128.
        {EQKTextureUtilityOperation::Clear, {40, 24}, [](int32, int32) { return FColor(255, 188, 0, 128); }},
        {EQKTextureUtilityOperation::SetAlpha, {40, 24}, [](int32 X, int32 Y) { return FColor(uint8(X), uint8(Y), 7, 128); }},
    };
    for (const auto& Case : Cases)
    {
        UDynamicMeshSO* Object = AddTexturedSquare({Source});
        UQKTextureUtilityTool* Tool = StartOn(Object);
        ASSERT_NE(Tool, nullptr);
        // The first size offered lies above the texture's own: 64 for 40 x 24 here, 256 once the
        // last test has a 128 texture.
        EXPECT_EQ(Tool->ExpandSizeOptions.front(), 64);
        Tool->Settings->Operation = Case.Operation;
        Tool->Settings->ExpandTextureSize = 64;
        Tool->Settings->ResizeTextureSize = 64;
        // The colour's own alpha differs from FillAlpha on purpose. The expected 128 comes from
        // 0.5 * 255 = 127.5 rounded up, whereas 0.25 would give 64.
        Tool->Settings->FillColor = FLinearColor(1, 0.5f, 0, 0.25f);
        Tool->Settings->FillAlpha = 0.5f;
        ASSERT_TRUE(Tool->CanApplyOperation());
        const int32 Steps = NumTransactions();
        Tool->ApplyOperation();
        EXPECT_EQ(NumTransactions(), Steps + 1);

        const FImage& Result = MaterialOf(Object)->BaseColorImage;
        ASSERT_EQ(Result.SizeX, Case.ExpectedSize[0]);
        ASSERT_EQ(Result.SizeY, Case.ExpectedSize[1]);
        // Mismatches are counted so that a wrong 64 x 64 image reports one failure instead of up
        // to 4096.
        int32 Mismatches = 0;
        for (int32 Y = 0; Y < Result.SizeY; ++Y)
            for (int32 X = 0; X < Result.SizeX; ++X)
                Mismatches += PixelOf(Result, X, Y) != Case.Expected(X, Y) ? 1 : 0;
        EXPECT_EQ(Mismatches, 0) << int(Case.Operation);
        EXPECT_EQ(Tool->CurrentTextureWidth, Case.ExpectedSize[0]);

        History()->Undo();
        EXPECT_EQ(MaterialOf(Object)->BaseColorImage.RawData, Source.RawData);
        // End the tool and run a frame before deleting the object, so that no active tool is left
        // working on it when the next case starts.
        Tools->CancelOrCompleteActiveTool(true);
        Frame();
        Scene->DeleteSceneObject(Object);
    }
}

TEST_F(FTextureUtilityToolTest, ExpandScalesOnlyTheUVsOfTheEditedMaterial)
{
    // Triangle 1 uses the second material; at the shared diagonal it gets UVs of its own.
    UDynamicMeshSO* Object = AddTexturedSquare({Gradient(32, 16), Gradient(8, 8)}, 1);
    // A copy taken before Apply, against which both the scaled UVs and the undone ones are
    // compared.
    const UE::Geometry::FDynamicMesh3 Before = MeshOf(Object);
    UQKTextureUtilityTool* Tool = StartOn(Object);
    ASSERT_NE(Tool, nullptr);
    Tool->Settings->Operation = EQKTextureUtilityOperation::Expand;
    Tool->Settings->ExpandTextureSize = 64;
    Tool->ApplyOperation();

    const UE::Geometry::FDynamicMesh3 After = MeshOf(Object);
    for (int32 Corner = 0; Corner < 3; ++Corner)
    {
        // The 32 x 16 texture now fills only part of 64 x 64, so u shrinks by 32 / 64 = 0.5 and v
        // by 16 / 64 = 0.25 to keep the picture in place on the surface.
        const FVector2f Old0 = ElementUV(Before, 0, Corner), New0 = ElementUV(After, 0, Corner);
        EXPECT_FLOAT_EQ(New0.X, Old0.X * 0.5f);
        EXPECT_FLOAT_EQ(New0.Y, Old0.Y * 0.25f);
        EXPECT_EQ(ElementUV(After, 1, Corner), ElementUV(Before, 1, Corner));
    }
    // A single undo must bring back the UVs and the image together.
    History()->Undo();
    for (int32 Corner = 0; Corner < 3; ++Corner)
        EXPECT_EQ(ElementUV(MeshOf(Object), 0, Corner), ElementUV(Before, 0, Corner));
    EXPECT_EQ(MaterialOf(Object)->BaseColorImage.SizeX, 32);
}

TEST_F(FTextureUtilityToolTest, ObjectWithoutMaterialGetsOneAndThePanelFollowsTheTool)
{
    UDynamicMeshSO* Object = AddTexturedSquare({});
    UQKTextureUtilityTool* Tool = StartOn(Object);
    ASSERT_NE(Tool, nullptr);
    EXPECT_EQ(Tool->ExpandSizeOptions.size(), 8u);

    UZVToolUISubsystem* UI = App->GetGameInstance()->GetSubsystem<UZVToolUISubsystem>();
    ASSERT_NE(UI, nullptr);
    // Registration comes first because CreateToolUI looks up the panel class by the tool's class.
    UI->RegisterToolUIClasses();
    UZVInteractiveToolUI* PanelUI = UI->CreateToolUI(UQKTextureUtilityTool::StaticClass(), GetTransientPackage());
    ASSERT_NE(PanelUI, nullptr);
    EXPECT_EQ(PanelUI->GetClass(), UQKTextureUtilityToolUI::StaticClass());
    auto Panel = std::make_shared<ZV::ControlPanel>("Tool Settings");
    PanelUI->InitializeUI(Tool, Panel);
    auto Apply = FindWidget<ZV::ActionButton>(*Panel, "Apply");
    ASSERT_TRUE(Apply);
    EXPECT_TRUE(FindWidget<ZV::TextView>(*Panel, "Current"));

    // Clear needs an existing texture to fill, while Expand can start from nothing and make a
    // white one.
    Tool->Settings->Operation = EQKTextureUtilityOperation::Clear;
    EXPECT_FALSE(Tool->CanApplyOperation());
    Tool->Settings->Operation = EQKTextureUtilityOperation::Expand;
    Tool->Settings->ExpandTextureSize = 128;
    Tool->ApplyOperation();
    ASSERT_NE(MaterialOf(Object), nullptr);
    EXPECT_EQ(MaterialOf(Object)->BaseColorImage.SizeX, 128);
    EXPECT_EQ(PixelOf(MaterialOf(Object)->BaseColorImage, 5, 5), FColor(255, 255, 255, 255));
    EXPECT_EQ(Tool->ExpandSizeOptions.front(), 256);

    Tool->Settings->FillAlpha = 0.2f;
    ResetFromMenu(*Panel);
    EXPECT_EQ(Tool->Settings->Operation, EQKTextureUtilityOperation::Expand);
    EXPECT_EQ(Tool->Settings->FillAlpha, 1.0f);

    // One step back removes the whole material set that Apply created, even though the settings
    // were reset in between.
    History()->Undo();
    EXPECT_EQ(Object->GetMaterialSet(), nullptr);
    // The size options are read only after a frame has run, which lets the tool notice that the
    // texture is gone.
    Frame();
    EXPECT_EQ(Tool->ExpandSizeOptions.size(), 8u);
}
