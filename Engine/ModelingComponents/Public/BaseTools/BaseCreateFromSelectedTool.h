#pragma once

// UBaseCreateFromSelectedTool: the common frame of tools that make one mesh out of the selected
// meshes (boolean, make solid). Setup copies every target's mesh and world transform, creates the
// property sets and one background-computed preview, and starts it; accept writes the preview's
// result into a new object or into the first input, as the output settings say, and hides the inputs
// when asked. Subclasses give the operator and the name of what they make.

#include "InteractiveToolBuilder.h"
#include "ModelingOperators.h"
#include "MultiSelectionTool.h"
#include "TargetInterfaces/MaterialProvider.h"
#include "Engine/World.h"
#include "UObject/WeakObjectPtr.h"

#include <memory>
#include <vector>

class UMeshOpPreviewWithBackgroundCompute;

/** Where accept puts the result. */
enum class EBaseCreateFromSelectedTargetType : uint8
{
    /** A new object, placed at the first input's location. */
    NewObject = 0,
    /** Replaces the first input's mesh. */
    FirstInputObject = 1,
    /** Replaces the last input's mesh. */
    LastInputObject = 2,
};
DECLARE_ENUM(EBaseCreateFromSelectedTargetType);

/** What accept does with the inputs it did not write into. */
enum class EHandleSourcesMethod : uint8
{
    /** The inputs stay as they are. */
    KeepSources = 0,
    /** The inputs are hidden. */
    HideSources = 1,
};
DECLARE_ENUM(EHandleSourcesMethod);

class UBaseCreateFromSelectedHandleSourceProperties : public UInteractiveToolPropertySet
{
    OBJECT_BODY(UBaseCreateFromSelectedHandleSourceProperties, UInteractiveToolPropertySet)

    EBaseCreateFromSelectedTargetType OutputWriteTo = EBaseCreateFromSelectedTargetType::NewObject;
    EHandleSourcesMethod HandleInputs = EHandleSourcesMethod::KeepSources;
};

class UBaseCreateFromSelectedCollisionProperties : public UInteractiveToolPropertySet
{
    OBJECT_BODY(UBaseCreateFromSelectedCollisionProperties, UInteractiveToolPropertySet)

    /** Give the result the first input's collision; meshes here carry no collision, so it is kept only
        as a setting that the tools' callers may read. */
    bool bTransferCollision = true;
};

class UBaseCreateFromSelectedTool : public UMultiSelectionTool
{
    OBJECT_BODY(UBaseCreateFromSelectedTool, UMultiSelectionTool)

    void SetWorld(UWorld* World) { TargetWorld = World; }
    UWorld* GetWorld() const override { return TargetWorld.Get(); }

    /** Copies the inputs, SetupProperties, creates the output settings and the preview, runs
        PostSetupProperties, ConvertInputsAndSetPreviewMaterials, then starts the preview. */
    void Setup() override;
    /** Accept commits a valid, non-empty result as the output settings say; any shutdown shows the
        inputs again unless accept hid them. */
    void Shutdown(EToolShutdownType ShutdownType) override;
    void OnTick(float DeltaTime) override;

    bool HasCancel() const override { return true; }
    bool HasAccept() const override { return true; }
    /** The preview holds a finished, non-empty, complete (not partial) result. */
    bool CanAccept() const override;

    void InvalidatePreview();

    TObjectPtr<UBaseCreateFromSelectedHandleSourceProperties> HandleSourcesProperties;
    TObjectPtr<UBaseCreateFromSelectedCollisionProperties> CollisionProperties;
    TObjectPtr<UMeshOpPreviewWithBackgroundCompute> Preview;

    void BeginDestroy() override;

protected:
    /** Creates the tool's own property sets. */
    virtual void SetupProperties() {}
    /** Runs once the property sets and the preview exist, before the inputs are shown in the preview;
        subclasses change default settings here. */
    virtual void PostSetupProperties() {}
    /** Shows the inputs in the preview with the first input's materials and hides the inputs. */
    virtual void ConvertInputsAndSetPreviewMaterials();
    /** The operator of one computation, with a snapshot of the settings (game thread). */
    virtual std::unique_ptr<FDynamicMeshOperator> MakeNewOperator() = 0;
    /** The base name of a new result object. */
    virtual FString GetCreatedAssetName() const { return "Result"; }
    /** The name of the accept's undo step. */
    virtual FText GetActionName() const;
    /** Called with every finished operator; the default says nothing. */
    virtual void OnOperatorCompleted(const FDynamicMeshOperator*) {}
    /** True when the result keeps every input's materials (a boolean); false when it takes the first
        input's only (the default). */
    virtual bool CombinesInputMaterials() const { return false; }

    /** The target accept writes into, or -1 for a new object. */
    int32 GetOutputTargetIndex() const;
    void CommitResult(FDynamicMeshOpResult& Result);

    /** The inputs as the targets gave them, each in its own space, and their world transforms. */
    std::vector<std::shared_ptr<const UE::Geometry::FDynamicMesh3>> OriginalMeshes;
    std::vector<FTransform> TargetTransforms;
    /** The result's materials by slot: the first input's, or with CombinesInputMaterials every input's
        slots one after another (each input padded to the slots its material ids use). */
    FComponentMaterialSet ResultMaterials;
    /** Per input, the slot of its material 0 in ResultMaterials: its material ids move by this much. */
    std::vector<int32> InputMaterialOffsets;
    /** Where the preview and the operators' results are placed: the first input's location, unscaled. */
    FTransform ResultTransform = FTransform::Identity;

private:
    void BuildResultMaterials();

    class FOperatorFactory : public IDynamicMeshOperatorFactory
    {
    public:
        explicit FOperatorFactory(UBaseCreateFromSelectedTool* InTool) : Tool(InTool) {}
        std::unique_ptr<FDynamicMeshOperator> MakeNewOperator() override { return Tool->MakeNewOperator(); }

    private:
        UBaseCreateFromSelectedTool* Tool;
    };

    TWeakObjectPtr<UWorld> TargetWorld;
    std::unique_ptr<FOperatorFactory> Factory;
};

class UBaseCreateFromSelectedToolBuilder : public UInteractiveToolBuilder
{
    OBJECT_BODY(UBaseCreateFromSelectedToolBuilder, UInteractiveToolBuilder)

    /** At least MinimumTargets selected objects can be read and committed as dynamic meshes. */
    bool CanBuildTool(const FToolBuilderState& SceneState) const override;
    /** CreateNewTool's tool with the state's world and the selected targets, in selection order. */
    UInteractiveTool* BuildTool(const FToolBuilderState& SceneState) const override;
    virtual UBaseCreateFromSelectedTool* CreateNewTool(const FToolBuilderState&) const { return nullptr; }
    virtual int32 MinimumTargets() const { return 1; }

    static const FToolTargetTypeRequirements& GetTargetRequirements();
};
