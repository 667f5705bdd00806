#include "Tools/ZVAppExportMeshesToolUI.h"

#include "Tools/ZVAppExportMeshTool.h"
#include "UObject/Reflection.h"
#include "ZorvaneUI/ControlPanel.h"
#include "ZorvaneUI/WidgetFactory.h"

// Builds the export panel by handing each widget the address of a field in the tool's settings
// objects, so the panel and the exporter share one set of values and nothing is copied back.
// Initialize checks its pointers once and then adds the sections from top to bottom, ending with
// the button that runs the export. The widgets and their lambdas hold raw pointers, so the tool
// and its settings objects must outlive them.
BEGIN_OBJECT_CLASS(UZVExportMeshesToolUI, "RuntimeToolsSystem")
END_OBJECT_CLASS()

namespace
{
using namespace ZV::WidgetFactory;

void AddFormatSection(ZV::ControlPanel& Panel, UZVAppExportMeshesToolProperties* Settings)
{
    Panel.AddSection("Format");
    // The numbers stand for the stored enum values, so they have to stay in step with
    // EZVAppExportMeshesToolFormat.
    Panel.AddWidget(EnumDropDown("Format", &Settings->Format, {{0, "OBJ"}, {1, "STL"}, {2, "GLB"}}, {}).Get());
}

void AddTransformSection(ZV::ControlPanel& Panel, UZVAppExportMeshesToolProperties* Settings)
{
    Panel.AddSection("Transform");
    Panel.AddWidget(Checkbox("World Space", &Settings->bWorldSpace, {}).Get());
    Panel.AddWidget(EnumDropDown("Up Axis", &Settings->UpTransform, {{0, "Unmodified"}, {1, "Z-Up to Y-Up"}}, {}).Get());
    Panel.AddWidget(EnumDropDown("Handedness", &Settings->HandedTransform, {{0, "Unmodified"}, {1, "LHS to RHS"}}, {}).Get());
    Panel.AddWidget(EnumDropDown("Units", &Settings->Units,
                                 {{0, "Centimeters"}, {1, "Meters"}, {2, "Millimeters"}, {3, "Inches"}, {4, "Feet"}}, {})
                        .Get());
    // Both ranges start above zero, so neither offers a scale that would flatten or mirror the
    // mesh.
    Panel.AddWidget(SliderDouble("Scale", &Settings->Scale, {0.01, 10.0}, {0.001, 10000.0}, {}).Get());
}

void AddOBJSection(ZV::ControlPanel& Panel, UZVAppExportMeshesToolProperties* Settings,
                   UZVAppExportMeshesSettings_OBJFormat* OBJSettings)
{
    // Captures the pointer, not the current format, so each call sees what the drop-down holds at
    // that moment.
    const auto IsOBJ = [Settings]() { return Settings->Format == EZVAppExportMeshesToolFormat::OBJ; };
    Panel.AddSection("OBJ Format");
    Panel.AddWidget(Checkbox("Vertex Colors", &OBJSettings->bVertexColors, {}).SetVisibleIf(IsOBJ).Get());
    Panel.AddWidget(Checkbox("Normals", &OBJSettings->bNormals, {}).SetVisibleIf(IsOBJ).Get());
    Panel.AddWidget(Checkbox("UV 0", &OBJSettings->bUVs, {}).SetVisibleIf(IsOBJ).Get());
}

void AddGLBSection(ZV::ControlPanel& Panel, UZVAppExportMeshesToolProperties* Settings,
                   UZVAppExportMeshesSettings_GLBFormat* GLBSettings)
{
    const auto IsGLB = [Settings]() { return Settings->Format == EZVAppExportMeshesToolFormat::GLB; };
    Panel.AddSection("GLB Format");
    Panel.AddWidget(Checkbox("Materials", &GLBSettings->bMaterials, {}).SetVisibleIf(IsGLB).Get());
    // JPEG is listed first although its value is 1: list order and stored value are independent.
    // The image type matters only when materials are written, hence the second condition.
    Panel.AddWidget(EnumDropDown("Image Type", &GLBSettings->ImageType, {{1, "JPEG"}, {0, "PNG"}}, {})
                        .SetVisibleIf([IsGLB, GLBSettings]() { return IsGLB() && GLBSettings->bMaterials; })
                        .Get());
}
} // namespace

void UZVExportMeshesToolUI::Initialize(UZVAppExportMeshesTool* Tool, std::shared_ptr<ZV::ControlPanel> Panel)
{
    // Runs before the checks, so the panel is registered even when the early return leaves it
    // without sections.
    SetControlPanel(Panel);
    if (!Tool || !Panel || !Tool->Settings || !Tool->OBJSettings || !Tool->GLBSettings)
    {
        return;
    }
    UZVAppExportMeshesToolProperties* Settings = Tool->Settings.Get();
    AddFormatSection(*Panel, Settings);
    AddTransformSection(*Panel, Settings);
    AddOBJSection(*Panel, Settings, Tool->OBJSettings.Get());
    AddGLBSection(*Panel, Settings, Tool->GLBSettings.Get());
    Panel->AddSection("Export");
    Panel->AddWidget(Button("Export", [Tool]() { Tool->ExportToFile(); }, {}).Get());
}
