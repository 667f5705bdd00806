/*
 * Holds the table of tools the demo app offers and registers them with a tool manager. A row gives
 * a display name, functions that return the tool and builder classes, a sort key, a category mask
 * and sometimes a function that adjusts the new builder. RegisterAppToolRows turns each row it is
 * handed into a builder and a registration. Since it takes the rows as a span, a caller can pass
 * the whole table from GetAppToolRows or rows of its own.
 */
#include "AppToolRegistry.h"

#include "InteractiveToolBuilder.h"
#include "RuntimeToolsFramework/ZVToolManager.h"
#include "Tools/ZVAddBoxPrimitiveTool.h"
#include "Tools/ZVAppExportMeshTool.h"
#include "Tools/ZVAppImportMeshTool.h"
#include "Tools/ZVPlaneCutTool.h"
#include "Tools/AutoRepair/ZVMeshAutoRepairTool.h"
#include "Tools/AutoUV/QKAutoUVTool.h"
#include "Tools/Boolean/ZVMeshBooleanTool.h"
#include "Tools/Compare/QKCompareMeshesTool.h"
#include "Tools/FeatureEraser/QKFeatureEraserTool.h"
#include "Tools/HoleFill/QKHoleFillTool.h"
#include "Tools/Label/QKMeshLabelTool.h"
#include "Tools/LiveStamp/QKLiveStampTool.h"
#include "Tools/MakeSolid/ZVMakeSolidTool.h"
#include "Tools/ModelGridEditor/ModelGridEditorTool.h"
#include "Tools/ModelGridEditor/ZVModelGridEditorToolBuilder.h"
#include "Tools/MaterialUtility/QKMaterialUtilityTool.h"
#include "Tools/MeshOps/QKCombineMeshesTool.h"
#include "Tools/MeshOps/QKDuplicateMeshesTool.h"
#include "Tools/MeshOps/QKSplitMeshesTool.h"
#include "Tools/MeshOps/QKWeldEdgesTool.h"
#include "Tools/ProjectionEdit/QKProjectionBasedTexEditTool.h"
#include "Tools/Measure/QKMeasureTool.h"
#include "Tools/Remesh/ZVRemeshMeshTool.h"
#include "Tools/Section/QKSectionTool.h"
#include "Tools/Sculpt/ZVDynamicMeshSculptTool.h"
#include "Tools/Segmentation/QKMeshSegmentTool.h"
#include "Tools/StampEdit/QKStampBasedEditTool.h"
#include "Tools/Selection/QKMeshSelectionTool.h"
#include "Tools/TexturePaint/QKRuntimePixelPaintTool.h"
#include "Tools/TexturePaint/QKRuntimeTexturePaintTool.h"
#include "Tools/TextureUtility/QKTextureUtilityTool.h"
#include "UObject/Package.h"

namespace
{
// The table stores the address of this function and not its result, so a class is looked up when
// its row is registered and not while static data is being initialised.
template <typename T>
UClass* ClassOf()
{
    return T::StaticClass();
}

// The box builder starts on the engine's first shape, the box.
void ConfigureAddBoxBuilder(UInteractiveToolBuilder& Builder)
{
    // The cast is unchecked. It holds because the "Add Box" row pairs this function with
    // UZVAddBoxPrimitiveToolBuilder; on a row with another builder class it would write into an
    // object of the wrong type.
    static_cast<UZVAddBoxPrimitiveToolBuilder&>(Builder).ShapeType = EMakeMeshShapeType::Box;
}

// The sculpt builder hands dynamic remeshing to every sculpt tool it builds.
void ConfigureSculptBuilder(UInteractiveToolBuilder& Builder)
{
    // Relies in the same way on the "Sculpt" row naming UZVDynamicMeshSculptToolBuilder as its
    // builder class.
    static_cast<UZVDynamicMeshSculptToolBuilder&>(Builder).bEnableRemeshing = true;
}

// Only tools that exist and work are listed; the palette orders each tab by sort key.
const FAppToolRow AppToolRows[] = {
    {"Import Mesh", &ClassOf<UZVAppImportMeshTool>, &ClassOf<UZVAppImportMeshToolBuilder>, -1000, 3},
    {"Add Box", &ClassOf<UZVAddBoxPrimitiveTool>, &ClassOf<UZVAddBoxPrimitiveToolBuilder>, -20, 1,
     &ConfigureAddBoxBuilder},
    {"Sculpt", &ClassOf<UZVDynamicMeshSculptTool>, &ClassOf<UZVDynamicMeshSculptToolBuilder>, 170, 1,
     &ConfigureSculptBuilder},
    {"Plane Cut", &ClassOf<UZVPlaneCutTool>, &ClassOf<UZVPlaneCutToolBuilder>, 180, 1},
    {"Boolean", &ClassOf<UZVMeshBooleanTool>, &ClassOf<UZVMeshBooleanToolBuilder>, 181, 1},
    {"Remesh", &ClassOf<UZVRemeshMeshTool>, &ClassOf<UZVRemeshMeshToolBuilder>, 190, 1},
    {"Make Solid", &ClassOf<UZVMakeSolidTool>, &ClassOf<UZVMakeSolidToolBuilder>, 200, 1},
    {"Fill Holes", &ClassOf<UQKHoleFillTool>, &ClassOf<UQKHoleFillToolBuilder>, 215, 1},
    {"AutoRepair", &ClassOf<UZVMeshAutoRepairTool>, &ClassOf<UZVMeshAutoRepairToolBuilder>, 220, 1},
    {"Measure", &ClassOf<UQKMeasureTool>, &ClassOf<UQKMeasureToolBuilder>, 300, 1},
    {"Section", &ClassOf<UQKSectionTool>, &ClassOf<UQKSectionToolBuilder>, 301, 1},
    {"Compare", &ClassOf<UQKCompareMeshesTool>, &ClassOf<UQKCompareMeshesToolBuilder>, 302, 1},
    {"Auto UV", &ClassOf<UQKAutoUVTool>, &ClassOf<UQKAutoUVToolBuilder>, 100, 2},
    {"Tex Util", &ClassOf<UQKTextureUtilityTool>, &ClassOf<UQKTextureUtilityToolBuilder>, 105, 2},
    {"Pixel Paint", &ClassOf<UQKRuntimePixelPaintTool>, &ClassOf<UQKRuntimePixelPaintToolBuilder>, 200, 2},
    {"Texture Paint", &ClassOf<UQKRuntimeTexturePaintTool>, &ClassOf<UQKRuntimeTexturePaintToolBuilder>, 201, 2},
    {"Live Stamp", &ClassOf<UQKLiveStampTool>, &ClassOf<UQKLiveStampToolBuilder>, 300, 2},
    {"AI Stamp Edit", &ClassOf<UQKStampBasedEditTool>, &ClassOf<UQKStampBasedEditToolBuilder>, 301, 2},
    {"AI Project Edit", &ClassOf<UQKProjectionBasedTexEditTool>, &ClassOf<UQKProjectionBasedTexEditToolBuilder>, 302, 2},
    {"Feature Eraser", &ClassOf<UQKFeatureEraserTool>, &ClassOf<UQKFeatureEraserToolBuilder>, 320, 2},
    {"Duplicate", &ClassOf<UQKDuplicateMeshesTool>, &ClassOf<UQKDuplicateMeshesToolBuilder>, 30, 1},
    {"Combine", &ClassOf<UQKCombineMeshesTool>, &ClassOf<UQKCombineMeshesToolBuilder>, 31, 1},
    {"Split", &ClassOf<UQKSplitMeshesTool>, &ClassOf<UQKSplitMeshesToolBuilder>, 32, 1},
    {"Weld", &ClassOf<UQKWeldEdgesTool>, &ClassOf<UQKWeldEdgesToolBuilder>, 210, 1},
    {"Label", &ClassOf<UQKMeshLabelTool>, &ClassOf<UQKMeshLabelToolBuilder>, 303, 1},
    {"Mat Util", &ClassOf<UQKMaterialUtilityTool>, &ClassOf<UQKMaterialUtilityToolBuilder>, 106, 2},
    {"Select", &ClassOf<UQKMeshSelectionTool>, &ClassOf<UQKMeshSelectionToolBuilder>, 60, 3},
    {"AI Select", &ClassOf<UQKMeshSegmentTool>, &ClassOf<UQKMeshSegmentToolBuilder>, 61, 3},
    {"Edit Grid", &ClassOf<UModelGridEditorTool>, &ClassOf<UZVModelGridEditorToolBuilder>, 250, 1},
    {"ExportMesh", &ClassOf<UZVAppExportMeshesTool>, &ClassOf<UZVAppExportMeshesToolBuilder>, 1000, 3},
};
} // namespace

// The order of the rows does not matter for the palette, because no two tools on the same tab
// share a sort key. "Duplicate" stands far below "Sculpt" in the table, yet its key of 30 puts it
// before 170. Key 200 occurs twice, but on different tabs: "Make Solid" has category 1 and "Pixel
// Paint" category 2. A new row should keep its key unique within each tab it appears on.
std::span<const FAppToolRow> GetAppToolRows()
{
    // The array has static storage, so the span stays valid after the return. Its length comes
    // from the array type, and adding a row needs no count to be updated.
    return AppToolRows;
}

// Registers the rows in the order given, with a new builder for each. Without a tool manager it
// returns before creating anything. Nothing reports a skipped row, so a tool missing from the
// palette may have failed the check in the loop.
void RegisterAppToolRows(UZVToolManager* ToolManager, std::span<const FAppToolRow> Rows)
{
    if (!ToolManager)
    {
        return;
    }
    for (const FAppToolRow& Row : Rows)
    {
        UClass* ToolClass = Row.ToolClass();
        // Created from the class in the row but held as the base type, so this loop needs to know
        // no concrete builder; what is special to one is left to the row's configure function.
        auto* Builder = NewObject<UInteractiveToolBuilder>(GetTransientPackage(), Row.BuilderClass());
        // One unusable row is passed over and the rows after it are still registered.
        if (!ToolClass || !Builder)
        {
            continue;
        }
        // Optional: only "Add Box" and "Sculpt" name such a function. It runs before registration,
        // so the manager receives a builder that is already set up.
        if (Row.ConfigureBuilder)
        {
            Row.ConfigureBuilder(*Builder);
        }
        // The class default object stands for the tool type, so no tool is created here. Category
        // comes before sort key in this call, the reverse of their order in a table row: "Remesh",
        // written as 190, 1, is passed as 1, 190.
        ToolManager->RegisterToolTypeWithInfo(ToolClass->GetDefaultObject(), Row.DisplayName, Builder, Row.Category,
                                              Row.SortKey);
    }
}
