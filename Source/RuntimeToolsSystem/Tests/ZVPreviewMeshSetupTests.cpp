/*
 * Runs ConfigurePreviewMeshComponent on fresh preview meshes and reads back what it set. Each case
 * makes a mesh in the fixture's world, gives it the scene's standard material, applies one mix of
 * the three flags and checks shading, colour mode and material. A second test passes a preview
 * without a component and then a null preview, both of which must be accepted.
 */
#include "ToolsFrameworkFixture.h"

#include "Components/DynamicMeshComponent.h"
#include "FrameworkUI/ZVPreviewMeshSetup.h"
#include "PreviewMesh.h"

namespace
{
class FPreviewMeshSetupTest : public FToolsFrameworkFixture
{
protected:
    UPreviewMesh* MakePreview()
    {
        UPreviewMesh* Preview = NewObject<UPreviewMesh>(GetTransientPackage());
        Preview->CreateInWorld(App->GetWorld(), FTransform::Identity);
        Preview->SetMaterial(Original);
        return Preview;
    }
    // Must be set before MakePreview is called, or the preview starts with a null material.
    UMaterialInterface* Original = nullptr;
};
} // namespace

TEST_F(FPreviewMeshSetupTest, FlagsChooseShadingColoursAndMaterial)
{
    ASSERT_NE(Scene->SelectedMaterial.Get(), nullptr);
    Original = Scene->StandardMeshMaterial.Get();
    struct FCase
    {
        bool bSelected, bFlat, bGroups;
    };
    // The flags act independently: {true, false, true} must give the selected material and
    // polygroup colours with flat shading off.
    for (const FCase& Case : {FCase{false, false, false}, FCase{true, false, true}, FCase{false, true, false},
                              FCase{true, true, true}})
    {
        UPreviewMesh* Preview = MakePreview();
        UDynamicMeshComponent* Component = Preview->GetRootComponent();
        ASSERT_NE(Component, nullptr);
        ConfigurePreviewMeshComponent(Preview, Case.bSelected, Case.bFlat, Case.bGroups);

        EXPECT_TRUE(Component->GetBarycentricUVChannelEnabled());
        EXPECT_FALSE(Component->bEnableColorModeMaterial);
        EXPECT_EQ(Component->GetFlatShadingEnabled(), Case.bFlat);
        EXPECT_EQ(Component->GetColorOverrideMode(), Case.bGroups ? EDynamicMeshComponentColorOverrideMode::Polygroups
                                                                   : EDynamicMeshComponentColorOverrideMode::None);
        UMaterialInterface* Expected = Case.bSelected ? static_cast<UMaterialInterface*>(Scene->SelectedMaterial.Get()) : Original;
        EXPECT_EQ(Preview->GetMaterial(0), Expected);
        EXPECT_EQ(Preview->GetNumMaterials(), 1);
        Preview->Disconnect();
    }
}

TEST_F(FPreviewMeshSetupTest, PreviewWithoutComponentIsLeftAlone)
{
    // Without CreateInWorld the preview has no root component, and configuring it must not create
    // one.
    UPreviewMesh* Preview = NewObject<UPreviewMesh>(GetTransientPackage());
    ConfigurePreviewMeshComponent(Preview, true, true, true);
    EXPECT_EQ(Preview->GetRootComponent(), nullptr);
    ConfigurePreviewMeshComponent(nullptr, true, true, true);
}
