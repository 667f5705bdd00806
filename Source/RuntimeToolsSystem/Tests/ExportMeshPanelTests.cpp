// The export tool's settings panel, and restoring a property set to its class defaults.
#include "ExportMeshToolFixture.h"
#include "PanelTestUtils.h"

#include "Tools/ZVAppExportMeshesToolUI.h"
#include "Tools/ZVToolPanelUtils.h"
#include "UObject/Reflection.h"
#include "ZorvaneUI/ButtonWidgets.h"
#include "ZorvaneUI/Checkbox.h"
#include "ZorvaneUI/ControlPanel.h"
#include "ZorvaneUI/EnumWidgets.h"
#include "ZorvaneUI/RangeWidgets.h"

using namespace ExportMeshTest;

namespace
{
// Drives the export tool's settings panel through its widgets, then checks separately what a reset
// to class defaults restores and when advanced options show. The fixture begins the tool on one
// box and binds the panel object to it, so a value set on a widget lands in the tool's own
// property sets, where the tests read it. Widgets are found by their label, which makes the label
// texts part of what is tested. The reset and predicate tests need no tool and create their own
// objects.
class FExportPanelFixture : public FExportToolFixture
{
protected:
    void SetUp() override
    {
        FExportToolFixture::SetUp();
        AddObject(MakeBox(), FVector(0, 0, 0));
        Tool = Begin();
        ASSERT_NE(Tool, nullptr);
        Panel = std::make_shared<ZV::ControlPanel>("Tool Settings");
        PanelObject = NewObject<UZVExportMeshesToolUI>(GetTransientPackage());
        // Fills Panel with the widgets for this tool, so Find and Layout have something to return
        // only after this call.
        PanelObject->Initialize(Tool, Panel);
    }
    void TearDown() override
    {
        End();
        FExportToolFixture::TearDown();
    }

    /** The widget labelled Label, cast to its class; null when there is none. */
    template <class WidgetClass>
    std::shared_ptr<WidgetClass> Find(const std::string& Label) const
    {
        return FindWidget<WidgetClass>(*Panel, Label);
    }

    /** Section headers with the visibility of their widgets, in order. */
    FPanelLayout Layout() const { return PanelLayout(*Panel); }

    UZVAppExportMeshesTool* Tool = nullptr;
    std::shared_ptr<ZV::ControlPanel> Panel;
    UZVExportMeshesToolUI* PanelObject = nullptr;
};

using FLayout = FPanelLayout;
} // namespace

TEST_F(FExportPanelFixture, FormatWidgetsFollowTheChosenFormatAndTheMaterialsToggle)
{
    EXPECT_EQ(PanelObject->GetToolClass(), nullptr) << "paired by the settings panel's table, not registered";
    // Each entry is a section with one visibility flag per widget. OBJ is the format at the start,
    // so the GLB widgets exist but are hidden.
    EXPECT_EQ(Layout(), (FLayout{{"Format", {true}},
                                 {"Transform", {true, true, true, true, true}},
                                 {"OBJ Format", {true, true, true}},
                                 {"GLB Format", {false, false}},
                                 {"Export", {true}}}));

    auto Format = Find<ZV::EnumComboSelector>("Format");
    ASSERT_TRUE(Format);
    Format->SetValue(2);
    EXPECT_EQ(Tool->Settings->Format, EZVAppExportMeshesToolFormat::GLB);
    // Positions 2 and 3 are the OBJ and GLB sections in the order listed above. Hidden widgets
    // keep their flag, so the lengths do not change with the format.
    EXPECT_EQ(Layout()[2].second, (std::vector<bool>{false, false, false}));
    EXPECT_EQ(Layout()[3].second, (std::vector<bool>{true, true}));

    Find<ZV::Checkbox>("Materials")->SetValue(false);
    EXPECT_FALSE(Tool->GLBSettings->bMaterials);
    EXPECT_EQ(Layout()[3].second, (std::vector<bool>{true, false})) << "Image Type needs Materials";
}

TEST_F(FExportPanelFixture, WidgetsStoreIntoTheToolsSettingsWithinTheirRanges)
{
    auto Scale = Find<ZV::RealSlider>("Scale");
    ASSERT_TRUE(Scale);
    EXPECT_EQ(Scale->GetSoftRange(), ZV::Vector2<double>(0.01, 10.0));
    // The soft range only limits the slider's travel, while a set value is held to wider limits:
    // 20000 is cut to 10000 and 0 is raised to 0.001, both outside 0.01 to 10.
    Scale->SetValue(20000.0);
    EXPECT_DOUBLE_EQ(Tool->Settings->Scale, 10000.0);
    Scale->SetValue(0.0);
    EXPECT_DOUBLE_EQ(Tool->Settings->Scale, 0.001);

    // "JPEG" is listed before "PNG" and each stores its own value.
    auto ImageType = Find<ZV::EnumComboSelector>("Image Type");
    ASSERT_TRUE(ImageType);
    ASSERT_EQ(ImageType->Source->GetItemCount(), 2);
    EXPECT_EQ(ImageType->Source->GetItem(0).Label, "JPEG");
    // PNG is chosen first and JPEG after it, so the second check cannot pass just because JPEG is
    // the default.
    ImageType->SetValue(1);
    EXPECT_EQ(Tool->GLBSettings->ImageType, EZVGLBImageType::PNG);
    ImageType->SetValue(0);
    EXPECT_EQ(Tool->GLBSettings->ImageType, EZVGLBImageType::JPEG);

    Find<ZV::EnumComboSelector>("Units")->SetValue(3);
    EXPECT_EQ(Tool->Settings->Units, EExportMeshDestUnits::Inches);
    Find<ZV::Checkbox>("UV 0")->SetValue(false);
    EXPECT_FALSE(Tool->OBJSettings->bUVs);

    Find<ZV::ActionButton>("Export")->Execute();
    // The count is checked before the first entry is read, and it also shows that one press asks
    // only once.
    ASSERT_EQ(Dialogs->Asked.size(), 1u);
    EXPECT_EQ(Dialogs->Asked[0].Title, "Select Output File...");
}

// ---- Reset to defaults --------------------------------------------------------------------------

namespace
{
/** A derived property set, to show that inherited properties reset too and which kinds stay. */
class UResetTestProperties : public UZVAppExportMeshesSettings_GLBFormat
{
    OBJECT_BODY(UResetTestProperties, UZVAppExportMeshesSettings_GLBFormat)

    float Strength = 0.5f;
    int32 Count = 7;
    // Wide, Byte and Label are of kinds that a reset leaves alone, while Strength and Count above
    // are restored.
    int64 Wide = 9;
    uint8 Byte = 3;
    FString Label = "Default";
};
} // namespace

// Wide, Byte and Label are registered like the others, so the test shows that they stay because of
// their kind and not because reflection cannot see them.
BEGIN_OBJECT_CLASS(UResetTestProperties, "RuntimeToolsSystemTests")
    OBJECT_PROPERTY(Strength)
    OBJECT_PROPERTY(Count)
    OBJECT_PROPERTY(Wide)
    OBJECT_PROPERTY(Byte)
    OBJECT_PROPERTY(Label)
END_OBJECT_CLASS()

TEST(ExportMeshResetToDefaults, NumbersBoolsAndEnumsReturnWhileOtherKindsStay)
{
    UResetTestProperties* Set = NewObject<UResetTestProperties>(GetTransientPackage());
    // Every field is moved off its default first, so both outcomes are visible: Count goes from 7
    // to 1 and back to 7, while Wide goes from 9 to 1 and stays there.
    Set->bMaterials = false;
    Set->ImageType = EZVGLBImageType::PNG;
    Set->Strength = 2.0f;
    Set->Count = 1;
    Set->Wide = 1;
    Set->Byte = 1;
    Set->Label = "Mine";
    ZV::ResetPropertySetToDefaults(Set);
    EXPECT_TRUE(Set->bMaterials) << "inherited";
    EXPECT_EQ(Set->ImageType, EZVGLBImageType::JPEG);
    EXPECT_EQ(Set->Strength, 0.5f);
    EXPECT_EQ(Set->Count, 7);
    EXPECT_EQ(Set->Wide, 1) << "other integer widths are not reset";
    EXPECT_EQ(Set->Byte, 1) << "byte properties are not reset";
    EXPECT_EQ(Set->Label, "Mine") << "strings are not reset";

    UZVAppExportMeshesToolProperties* Export = NewObject<UZVAppExportMeshesToolProperties>(GetTransientPackage());
    Export->bWorldSpace = true;
    Export->HandedTransform = EExportMeshHandedMode::Unmodified;
    Export->Scale = 3.0;
    Export->PathStruct.Path = "/elsewhere";
    // FName comparison ignores case, so this lower-case name still finds bWorldSpace in the set.
    const std::unordered_set<FName> Excluded{FName("bworldspace")};
    ZV::ResetPropertySetToDefaults(Export, &Excluded);
    EXPECT_TRUE(Export->bWorldSpace) << "excluded by a name in another case";
    EXPECT_EQ(Export->HandedTransform, EExportMeshHandedMode::LHStoRHS);
    EXPECT_EQ(Export->Scale, 1.0);
    EXPECT_EQ(Export->PathStruct.Path, "/elsewhere") << "structures are not reset";

    // The class's saved-settings cache belongs to the class default object, never to a reset copy.
    GetMutableDefault<UResetTestProperties>()->CachedPropertiesMap["Saved"] = Set;
    // The default object now holds a cache entry, so a reset that copied the whole default object
    // would bring that entry into Set.
    ZV::ResetPropertySetToDefaults(Set);
    EXPECT_TRUE(Set->CachedPropertiesMap.empty());
    // The default object is shared by the whole process, so the entry is removed before another
    // test can find it.
    GetMutableDefault<UResetTestProperties>()->CachedPropertiesMap.clear();

    // A null set is accepted and ignored; the test passes by getting past this call.
    ZV::ResetPropertySetToDefaults(nullptr);
}

TEST(ExportMeshResetToDefaults, AdvancedPredicateFollowsThePanelToggleAndForgetsAGonePanel)
{
    auto Panel = std::make_shared<ZV::ControlPanel>("Tool Settings");
    bool bExtra = true;
    // The result needs both the panel's toggle and the extra condition. The lambda reads bExtra by
    // reference, so the changes below take effect without making a new predicate.
    const std::function<bool()> Advanced = ZV::MakeAdvancedOptionsPredicate(Panel, [&] { return bExtra; });
    // The extra condition already holds here, so the false result comes from the panel's toggle,
    // which starts off.
    EXPECT_FALSE(Advanced());
    Panel->ShowAdvancedOptions = true;
    EXPECT_TRUE(Advanced());
    bExtra = false;
    EXPECT_FALSE(Advanced());
    // Set back to true so that the missing panel is the only reason left for the final false.
    // Panel is the only owner, so the reset below destroys it unless the predicate holds a share.
    bExtra = true;
    Panel.reset();
    EXPECT_FALSE(Advanced()) << "the predicate does not keep the panel alive";
}
