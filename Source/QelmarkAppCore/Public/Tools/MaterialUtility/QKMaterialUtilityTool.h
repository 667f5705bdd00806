#pragma once

// The "Mat Util" tool (tool name "Material Utility"): gives the selected mesh object a fresh
// material, a base colour backed by a square image filled with one colour, replacing whatever
// materials the object had, in one undoable step per Apply, so that texture painting can start
// from a clean, known texture. The tool commits nothing of its own on accept.

#include "InteractiveTool.h"
#include "InteractiveToolBuilder.h"
#include "Math/Color.h"
#include "Tools/Common/QKMaterialSets.h"

#include <vector>

class UDynamicMeshSO;
class UWorld;

enum class EQKMaterialUtilityOperation : uint8
{
    CreateNew = 0,
};
DECLARE_ENUM(EQKMaterialUtilityOperation);

enum class EQKNewMaterialType : uint8
{
    BaseColor = 0,
};
DECLARE_ENUM(EQKNewMaterialType);

class UQKMaterialUtilityToolSettings : public UInteractiveToolPropertySet
{
    OBJECT_BODY(UQKMaterialUtilityToolSettings, UInteractiveToolPropertySet)

    EQKMaterialUtilityOperation Operation = EQKMaterialUtilityOperation::CreateNew;
    EQKNewMaterialType NewMaterialType = EQKNewMaterialType::BaseColor;
    /** Fill colour of the new texture; its alpha is not used (see BaseColorAlpha). */
    FLinearColor BaseColorRGB = FLinearColor(0, 0, 0, 1);
    int32 BaseColorAlpha = 255;
    /** Width and height of the new texture, one of the tool's AllowedTextureSizes. */
    int32 TextureSize = 1024;
};

/** The undo record of "Create Material": the object's set before and after. */
class FQKMaterialUtility_SetMaterialSetChange : public FQKSetMaterialSetChange
{
public:
    using FQKSetMaterialSetChange::FQKSetMaterialSetChange;
    FString ToString() const override { return "FQKMaterialUtility_SetMaterialSetChange"; }
};

class UQKMaterialUtilityTool : public UInteractiveTool
{
    OBJECT_BODY(UQKMaterialUtilityTool, UInteractiveTool)

    void Setup() override;
    void Shutdown(EToolShutdownType ShutdownType) override;
    /** Follows the object's material state, so the panel's size follows undo and redo. */
    void OnTick(float DeltaTime) override;

    /** Defaults, with a size outside AllowedTextureSizes becoming 1024. */
    virtual void ResetSettingsToDefaults();

    bool CanApply() const;
    /** "Create Material": the new one-material set replaces the object's set, as one undo step. */
    void ApplyOperation();
    void UpdateCurrentMaterialInfo();

    TObjectPtr<UWorld> TargetWorld;
    TObjectPtr<UDynamicMeshSO> TargetMeshSO;
    TObjectPtr<UQKMaterialUtilityToolSettings> Settings;

    std::vector<int32> AllowedTextureSizes;
    bool bHasMaterialSet = false;
    int32 CurrentTextureWidth = 0;
    int32 CurrentTextureHeight = 0;

private:
    void KeepTextureSizeAllowed();
};

class UQKMaterialUtilityToolBuilder : public UInteractiveToolBuilder
{
    OBJECT_BODY(UQKMaterialUtilityToolBuilder, UInteractiveToolBuilder)

    bool CanBuildTool(const FToolBuilderState& SceneState) const override;
    UInteractiveTool* BuildTool(const FToolBuilderState& SceneState) const override;
};
