/*
 * Builds the scene that the painting tests share: a textured square, a headless application whose
 * tool manager knows the painting tools by name, and helpers to start a tool, accept it and read
 * texels back. SetUp must run before Start, since it is what registers the names. A test then adds
 * a square, which also selects it, starts a tool, sends pointer input at positions from PixelAt,
 * and compares the tool's working pixels or the material's image with expected colours.
 */
#pragma once

// The headless application with the painting tools registered under their palette names, and a
// UV-mapped square facing the camera: y and z in [-50, 50] at x = 0, with u = (y + 50) / 100 and
// v = (z + 50) / 100, so the viewport pixel (400 + 0.8 y', 300 - 0.8 z') shows texel
// (trunc(W u), trunc(H v)) of a W x H texture.

#include "ModelingToolFixture.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "MeshScene/ZVMaterial.h"
#include "Tools/TexturePaint/QKRuntimePixelPaintTool.h"
#include "Tools/TexturePaint/QKRuntimeTexturePaintTool.h"
#include "Tools/TextureUtility/QKTextureUtilityTool.h"

#include <cstring>
#include <vector>

namespace TexturePaintTest
{
/** The square, split into its two triangles with material IDs 0 and MaterialOfSecond. */
inline UE::Geometry::FDynamicMesh3 MakeTexturedSquare(int32 MaterialOfSecond = 0)
{
    // Corners run around the square, so both triangles share the edge from corner 0 to corner 2,
    // which is the diagonal u = v. Triangle 0 lies where u is above v and triangle 1 where v is
    // above u.
    UE::Geometry::FDynamicMesh3 Mesh;
    const FVector Corners[4] = {FVector(0, -50, -50), FVector(0, 50, -50), FVector(0, 50, 50), FVector(0, -50, 50)};
    for (const FVector& Corner : Corners)
        Mesh.AppendVertex(Corner);
    Mesh.AppendTriangle(0, 1, 2);
    Mesh.AppendTriangle(0, 2, 3);
    Mesh.EnableAttributes();
    Mesh.Attributes()->EnableMaterialID();
    Mesh.Attributes()->GetMaterialID()->SetValue(1, MaterialOfSecond);
    UE::Geometry::FDynamicMeshUVOverlay* UVs = Mesh.Attributes()->PrimaryUV();
    UVs->ClearElements();
    std::vector<int32> Elements;
    for (const FVector& Corner : Corners)
    {
        // The corner (y, z) = (50, -50) gets u = 1 and v = 0, so v grows with z and texel row 0 is
        // at the bottom of the square.
        const float UV[2] = {float((Corner.Y + 50) / 100), float((Corner.Z + 50) / 100)};
        Elements.push_back(UVs->AppendElement(UV));
    }
    UVs->SetTriangle(0, UE::Geometry::FIndex3i(Elements[0], Elements[1], Elements[2]));
    UVs->SetTriangle(1, UE::Geometry::FIndex3i(Elements[0], Elements[2], Elements[3]));
    return Mesh;
}

} // namespace TexturePaintTest

class FTexturePaintFixture : public FModelingToolFixture
{
protected:
    void SetUp() override
    {
        FModelingToolFixture::SetUp();
        // Settings kept from one tool run to the next live in these maps on the class defaults,
        // which outlast a single test. Clearing them stops one test's brush or colour from turning
        // up in the next.
        for (UInteractiveToolPropertySet* Defaults : std::initializer_list<UInteractiveToolPropertySet*>{
                 GetMutableDefault<UQKRuntimePixelPaintToolSettings>(), GetMutableDefault<UQKRuntimeTexturePaintToolSettings>(),
                 GetMutableDefault<UQKTextureUtilityToolSettings>()})
            Defaults->CachedPropertiesMap.clear();
        UZVToolManager* Manager = Tools->GetToolManager();
        Manager->RegisterToolTypeWithInfo(GetMutableDefault<UQKRuntimePixelPaintTool>(), "Pixel Paint",
                                          NewObject<UQKRuntimePixelPaintToolBuilder>(GetTransientPackage()));
        Manager->RegisterToolTypeWithInfo(GetMutableDefault<UQKRuntimeTexturePaintTool>(), "Texture Paint",
                                          NewObject<UQKRuntimeTexturePaintToolBuilder>(GetTransientPackage()));
        Manager->RegisterToolTypeWithInfo(GetMutableDefault<UQKTextureUtilityTool>(), "Tex Util",
                                          NewObject<UQKTextureUtilityToolBuilder>(GetTransientPackage()));
    }

    static FImage MakeImage(int32 Width, int32 Height, FColor Fill)
    {
        FImage Image(Width, Height, ERawImageFormat::BGRA8, EGammaSpace::sRGB);
        // The product is taken in size_t, so large images do not overflow int32.
        for (size_t Pixel = 0; Pixel < size_t(Width) * Height; ++Pixel)
            std::memcpy(&Image.RawData[Pixel * 4], &Fill, 4);
        return Image;
    }

    /** The square with one material per image (none for an empty list), selected. */
    UDynamicMeshSO* AddTexturedSquare(const std::vector<FImage>& Images, int32 MaterialOfSecond = 0)
    {
        UDynamicMeshSO* Object = AddObject(TexturePaintTest::MakeTexturedSquare(MaterialOfSecond));
        if (!Images.empty())
        {
            UZVMaterialSet* Set = NewObject<UZVMaterialSet>(Object);
            for (const FImage& Image : Images)
            {
                UZVMaterial* Material = NewObject<UZVMaterial>(Set);
                Material->BaseColorImage = Image;
                Set->Materials.push_back(Material);
            }
            Object->SetMaterialSet(Set);
        }
        // The selection is replaced by the new square, so the tool a test starts next works on it.
        Select({Object});
        return Object;
    }

    template <class ToolType>
    ToolType* Start(const char* Name)
    {
        // The cast gives null when the active tool is not a ToolType, so callers assert on the
        // result before using it.
        return Cast<ToolType>(Tools->BeginToolByName(Name));
    }
    void Accept()
    {
        Tools->AcceptActiveTool();
        Frame();
    }

    static FColor PixelOf(const FImage& Image, int32 X, int32 Y)
    {
        FColor Color;
        // Pixels are 4 bytes each, row after row: in a 64 wide image (38, 38) starts at (38 * 64 +
        // 38) * 4 = 9880. X and Y must lie inside the image.
        std::memcpy(&Color, &Image.RawData[(size_t(Y) * Image.SizeX + X) * 4], 4);
        return Color;
    }
    static UZVMaterial* MaterialOf(UDynamicMeshSO* Object, int32 Slot = 0)
    {
        UZVMaterialSet* Set = Object->GetMaterialSet();
        // An object without a material set, or a slot past its end, gives null, so tests can check
        // that a slot exists.
        return Set && Slot < int32(Set->Materials.size()) ? Set->Materials[size_t(Slot)].Get() : nullptr;
    }
    /** The viewport pixel over the square's point (y, z). */
    static FVector2D PixelAt(double Y, double Z) { return FVector2D(400 + 0.8 * Y, 300 - 0.8 * Z); }
};
