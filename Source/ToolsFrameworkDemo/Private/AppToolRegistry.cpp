#include "AppToolRegistry.h"

#include "InteractiveToolBuilder.h"
#include "RuntimeToolsFramework/ZVToolManager.h"
#include "Tools/ZVAddBoxPrimitiveTool.h"
#include "Tools/ZVAppExportMeshTool.h"
#include "Tools/ZVAppImportMeshTool.h"
#include "Tools/ZVPlaneCutTool.h"
#include "Tools/AutoRepair/ZVMeshAutoRepairTool.h"
#include "Tools/Boolean/ZVMeshBooleanTool.h"
#include "Tools/HoleFill/ZVHoleFillTool.h"
#include "Tools/MakeSolid/ZVMakeSolidTool.h"
#include "Tools/Remesh/ZVRemeshMeshTool.h"
#include "Tools/Sculpt/ZVDynamicMeshSculptTool.h"
#include "UObject/Package.h"

namespace
{
template <typename T>
UClass* ClassOf()
{
    return T::StaticClass();
}

// The box builder starts on the engine's first shape, the box.
void ConfigureAddBoxBuilder(UInteractiveToolBuilder& Builder)
{
    static_cast<UZVAddBoxPrimitiveToolBuilder&>(Builder).ShapeType = EMakeMeshShapeType::Box;
}

// The sculpt builder hands dynamic remeshing to every sculpt tool it builds.
void ConfigureSculptBuilder(UInteractiveToolBuilder& Builder)
{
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
    {"Fill Holes", &ClassOf<UZVHoleFillTool>, &ClassOf<UZVHoleFillToolBuilder>, 215, 1},
    {"AutoRepair", &ClassOf<UZVMeshAutoRepairTool>, &ClassOf<UZVMeshAutoRepairToolBuilder>, 220, 1},
    {"ExportMesh", &ClassOf<UZVAppExportMeshesTool>, &ClassOf<UZVAppExportMeshesToolBuilder>, 1000, 3},
};
} // namespace

std::span<const FAppToolRow> GetAppToolRows()
{
    return AppToolRows;
}

void RegisterAppToolRows(UZVToolManager* ToolManager, std::span<const FAppToolRow> Rows)
{
    if (!ToolManager)
    {
        return;
    }
    for (const FAppToolRow& Row : Rows)
    {
        UClass* ToolClass = Row.ToolClass();
        auto* Builder = NewObject<UInteractiveToolBuilder>(GetTransientPackage(), Row.BuilderClass());
        if (!ToolClass || !Builder)
        {
            continue;
        }
        if (Row.ConfigureBuilder)
        {
            Row.ConfigureBuilder(*Builder);
        }
        ToolManager->RegisterToolTypeWithInfo(ToolClass->GetDefaultObject(), Row.DisplayName, Builder, Row.Category,
                                              Row.SortKey);
    }
}
