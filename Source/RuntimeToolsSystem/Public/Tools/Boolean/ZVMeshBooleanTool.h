#pragma once

// The "Boolean" tool: the engine's boolean of the selected meshes, with holes fixed by default, an
// operation setting of its own that scripts and the panel edit, the scene's preview look, and an
// accept that writes the result into the first selected object and deletes the others, all as one
// undo step.

#include "BaseTools/CSGMeshesTool.h"

/** The same numbers as the engine's boolean operations. */
enum class EZVMeshBooleanOpType : uint8
{
    DifferenceAB = 0,
    DifferenceBA = 1,
    Intersect = 2,
    Union = 3,
};
DECLARE_ENUM(EZVMeshBooleanOpType);

class UZVMeshBooleanToolProperties : public UInteractiveToolPropertySet
{
    OBJECT_BODY(UZVMeshBooleanToolProperties, UInteractiveToolPropertySet)

    EZVMeshBooleanOpType OperationType = EZVMeshBooleanOpType::DifferenceAB;
};

class UZVMeshBooleanTool : public UCSGMeshesTool
{
    OBJECT_BODY(UZVMeshBooleanTool, UCSGMeshesTool)

    /** The engine Setup; then holes are fixed, the result goes into the first input and the sources
        are kept (accept deletes them itself); OperationType drives the engine's operation. */
    void Setup() override;
    /** Accept, with a result: one undo step that deletes every selected object but the first and
        writes the result into the first. Anything else is the engine's shutdown alone. */
    void Shutdown(EToolShutdownType ShutdownType) override;

    /** Restores CSGProperties' and RuntimeProperties' defaults. */
    virtual void ResetSettingsToDefaults();

    TObjectPtr<UZVMeshBooleanToolProperties> RuntimeProperties;
};

class UZVMeshBooleanToolBuilder : public UCSGMeshesToolBuilder
{
    OBJECT_BODY(UZVMeshBooleanToolBuilder, UCSGMeshesToolBuilder)

    UBaseCreateFromSelectedTool* CreateNewTool(const FToolBuilderState& SceneState) const override;
};
