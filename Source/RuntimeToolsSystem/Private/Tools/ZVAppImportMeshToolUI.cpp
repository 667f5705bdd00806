/*
 * Fills the import tool's control panel with widgets tied to the fields of the tool's option sets.
 * InitializeUI checks the tool and the panel, then adds the transform section, one section per
 * file format and the visualization section, in that order. Widgets are given the addresses of
 * option fields, so the panel and the tool work on the same values and no copy is kept here. The
 * format widgets are all created each time, and the loaded content and its format decide which are
 * visible.
 */
#include "Tools/ZVAppImportMeshToolUI.h"

#include "Tools/ZVAppImportMeshTool.h"
#include "UObject/Reflection.h"
#include "ZorvaneUI/ControlPanel.h"
#include "ZorvaneUI/WidgetFactory.h"

namespace WF = ZV::WidgetFactory;

BEGIN_OBJECT_CLASS(UZVAppImportMeshToolUI, "RuntimeToolsSystem")
END_OBJECT_CLASS()

UClass* UZVAppImportMeshToolUI::GetToolClass() const { return GetDefault<UZVAppImportMeshTool>()->GetClass(); }

namespace
{
void AddTransformSection(ZV::ControlPanel& Panel, UZVAppImportMeshTool_TransformOptions* Options)
{
    Panel.AddSection("Transform");
    // The number in each entry is the enum value its label stands for, so the entries have to stay
    // in step with the enum's declaration. The same holds for the other enum widgets here.
    Panel.AddWidget(WF::EnumDropDown("Source Units", &Options->SourceUnits,
                                     {{0, "Centimeters"}, {1, "Meters"}, {2, "Millimeters"}, {3, "Inches"}, {4, "Feet"}}, {})
                        .SetTooltip("Units of the source file; mesh is converted to UE units (centimeters)")
                        .Get());
    // The range starts above zero, so neither a collapsing zero nor a mirroring negative scale is
    // on offer; mirroring belongs to the Handedness choice.
    Panel.AddWidget(WF::TextEntryDouble("Scale", &Options->Scale, {0.0001, 100000.0}, {})
                        .SetTooltip("Additional scale factor applied to the imported mesh")
                        .Get());
    // Choosing a glTF or GLB file in SelectFile presets units, up axis and handedness, overwriting
    // what was set here. OBJ and STL files leave them as they are.
    Panel.AddWidget(WF::EnumButtonSet("Up Axis", &Options->UpTransform,
                                      {{0, "Z-Up", "Source file is already Z-up (Unreal convention)"},
                                       {1, "Y-Up", "Source file is Y-up; rotate to Z-up"}},
                                      {})
                        .Get());
    Panel.AddWidget(WF::EnumButtonSet("Handedness", &Options->HandedTransform,
                                      {{0, "LHS", "Source file is already Left-Handed (Unreal convention)"},
                                       {1, "RHS", "Source file is Right-Handed; mirror to Left-Handed"}},
                                      {})
                        .Get());
    Panel.AddWidget(WF::Checkbox("Invert", &Options->bInvert, {}).SetTooltip("Invert triangle orientation and normal direction").Get());
    Panel.AddWidget(WF::EnumDropDown("Pivot", &Options->PivotLocation,
                                     {{0, "From File", "Keep the pivot location from the source file"},
                                      {1, "Center", "Move pivot to the bounding-box center"},
                                      {2, "Base", "Move pivot to the bounding-box center-base"}},
                                     {})
                        .Get());
}

/** Adds the format's widgets, shown only when the loaded file is of that format. */
void AddFormatWidgets(ZV::ControlPanel& Panel, std::initializer_list<std::shared_ptr<ZV::Widget>> Widgets, bool bShown)
{
    for (const std::shared_ptr<ZV::Widget>& Widget : Widgets)
    {
        // Hidden widgets are added as well, so the panel holds the same widgets in the same order
        // for every format.
        Widget->SetVisible(bShown);
        Panel.AddWidget(Widget);
    }
}

void AddVisualizationSection(ZV::ControlPanel& Panel, UZVAppImportMeshTool_VisualizationOptions* Options)
{
    Panel.AddSection("Visualization");
    // The mode is a single choice among three, while the overlays below are separate flags that
    // can be on in any combination.
    Panel.AddWidget(WF::EnumButtonSet("Mode", &Options->VisualizationMode,
                                      {{0, "Shaded"}, {1, "Colors", "Show vertex colors"}, {2, "Groups", "Show polygroup colors"}}, {})
                        .Get());
    Panel.AddWidget(WF::ToggleButtonSet("Overlays",
                                        {{"Borders", "Show mesh boundary edges", &Options->bShowBorders, {}},
                                         {"UV Seams", "Show UV seam edges", &Options->bShowUVSeams, {}},
                                         {"Normal Seams", "Show normal-discontinuity edges", &Options->bShowNormalSeams, {}}},
                                        {})
                        .Get());
}
} // namespace

// Needs the tool's option sets to exist already, as their fields are addressed without a null
// check.
void UZVAppImportMeshToolUI::InitializeUI(UInteractiveTool* Tool, std::shared_ptr<ZV::ControlPanel> Panel)
{
    UZVAppImportMeshTool* ImportTool = Cast<UZVAppImportMeshTool>(Tool);
    // A tool of another class makes the cast give null; the panel is then left empty and is not
    // registered through SetControlPanel.
    if (!ImportTool || !Panel) return;
    SetControlPanel(Panel);
    ZV::ControlPanel& P = *Panel;
    AddTransformSection(P, ImportTool->TransformOptions);

    // The format type alone cannot tell whether a file is loaded, so content is checked too.
    // Without content, all three groups of format widgets stay hidden.
    const bool bLoaded = ImportTool->GetCurrentContent() != nullptr;
    const EZVAppImportMeshFormatType Format = ImportTool->GetFormatType();
    UZVAppImportMeshTool_OBJOptions* OBJ = ImportTool->OBJFormatOptions;
    P.AddSection("OBJ Options");
    // Ignore Colors acts while the file is read: LoadOBJFile drops the colours from the record, so
    // clearing the box can bring them back only through another read.
    AddFormatWidgets(P,
                     {WF::Checkbox("Ignore Colors", &OBJ->bIgnoreColors, {}).SetTooltip("Discard per-vertex colors stored in the OBJ file").Get(),
                      WF::Checkbox("Weld Vertices", &OBJ->bWeldVertices, {})
                          .SetTooltip("Merge coincident boundary edges after import (welds duplicate vertices)")
                          .Get(),
                      WF::EnumDropDown("Polygroups", &OBJ->GroupMode,
                                       {{0, "From File", "Use grouping information from the source file"},
                                        {1, "Per Polygon", "One Polygroup per source polygon"},
                                        {2, "Components", "One Polygroup per connected component"},
                                        {3, "UV Islands", "One Polygroup per UV island"}},
                                       {})
                          .SetTooltip("How Polygroups on the imported mesh should be determined")
                          .Get()},
                     bLoaded && Format == EZVAppImportMeshFormatType::OBJFormat);

    P.AddSection("STL Options");
    // Each format has its own weld flag, so this box does not affect the OBJ or glTF one.
    // LoadSTLFile copies it into the content record.
    AddFormatWidgets(P,
                     {WF::Checkbox("Weld Vertices", &ImportTool->STLFormatOptions->bWeldVertices, {})
                          .SetTooltip("Merge coincident vertices after import (STL files store unwelded triangle soup)")
                          .Get()},
                     bLoaded && Format == EZVAppImportMeshFormatType::STLFormat);

    UZVAppImportMeshTool_GLTFOptions* GLTF = ImportTool->GLTFFormatOptions;
    P.AddSection("GLTF Options");
    // Both .gltf and .glb files use this one set, hence the two formats in the condition.
    // SetGLTFContent copies the four flags at read time. Choosing a new glTF file switches welding
    // back on, whereas ReloadFile keeps the user's setting.
    AddFormatWidgets(P,
                     {WF::Checkbox("Ignore Colors", &GLTF->bIgnoreColors, {}).SetTooltip("Discard per-vertex COLOR_0 attribute from the source file").Get(),
                      WF::Checkbox("Ignore Normals", &GLTF->bIgnoreNormals, {})
                          .SetTooltip("Discard NORMAL attribute from the source file (recompute per-vertex normals)")
                          .Get(),
                      WF::Checkbox("Ignore UVs", &GLTF->bIgnoreUVs, {}).SetTooltip("Discard TEXCOORD_0 attribute from the source file").Get(),
                      WF::Checkbox("Weld Vertices", &GLTF->bWeldVertices, {})
                          .SetTooltip("Merge coincident boundary edges after import (welds duplicate vertices)")
                          .Get()},
                     bLoaded && (Format == EZVAppImportMeshFormatType::GLTFFormat || Format == EZVAppImportMeshFormatType::GLBFormat));

    // Not tied to a format, so this section is shown even before a file is loaded.
    AddVisualizationSection(P, ImportTool->VisualizationOptions);
}
