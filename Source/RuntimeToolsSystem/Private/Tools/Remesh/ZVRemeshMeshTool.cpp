// The "Remesh" tool's target arithmetic, defaults and watchers. An empty input has no triangles
// and no area: every quotient by the triangle count is guarded, so the tool starts and its preview
// reports that there is nothing to remesh.

#include "Tools/Remesh/ZVRemeshMeshTool.h"

#include "Drawing/MeshElementsVisualizer.h"
#include "FrameworkUI/ZVPreviewMeshSetup.h"
#include "InteractiveToolManager.h"
#include "MeshOpPreviewWithBackgroundCompute.h"
#include "MeshScene/ZVSceneSubsystem.h"
#include "Tools/ZVToolPanelUtils.h"
#include "UObject/Reflection.h"

#include <cmath>

IMPLEMENT_ENUM(ERemeshTargetType, "RuntimeToolsSystem", TriangleCount, Percentage, EdgeLength)

BEGIN_OBJECT_CLASS(UZVRemeshMeshTool, "RuntimeToolsSystem")
    CLASS_FLAGS(CLASS_Transient)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UZVRemeshMeshToolBuilder, "RuntimeToolsSystem")
    CLASS_FLAGS(CLASS_Transient)
END_OBJECT_CLASS()

namespace
{
// 4 / sqrt(3): the squared edge of an equilateral triangle per unit of its area.
constexpr double EquilateralEdgeSquaredPerArea = 2.3094010767585034;
} // namespace

void UZVRemeshMeshTool::Setup()
{
    URemeshMeshTool::Setup();
    // The base setup is expected to provide both objects. If either is missing, the target fields,
    // defaults and watchers below are all skipped.
    if (!BasicProperties || !Preview)
        return;
    if (MeshElementsDisplay && MeshElementsDisplay->Settings)
    {
        UMeshElementsVisualizerProperties& Display = *MeshElementsDisplay->Settings;
        Display.bShowWireframe = Display.bShowUVSeams = Display.bShowNormalSeams = false;
        Display.bShowTangentSeams = Display.bShowColorSeams = false;
    }
    // With no scene subsystem the selection is not queried, and the preview keeps the materials it
    // already has.
    UMaterialInterface* Selected = UZVSceneSubsystem::GetInstance() ? ZV::GetSceneSelectedMaterial() : nullptr;
    ConfigurePreviewMeshComponent(Preview->PreviewMesh.Get(), Selected != nullptr, true, false);
    if (Selected)
        Preview->ConfigureMaterials(Selected, Preview->WorkingMaterial.Get());

    SourceTriangleCount = GetOriginalMesh().TriangleCount();
    const double Area = GetInitialMeshArea();
    TargetMode = ERemeshTargetType::Percentage;
    BaseEdgeLength = 0.0;
    if (SourceTriangleCount > 0 && Area > 0.0)
    {
        // Treats the mesh as equal equilateral triangles and takes the edge of the average one. An
        // area of 1000 over 100 triangles is 10 each, 10 * 2.3094 is 23.094, and its root 4.806 is
        // rounded to 4.81 on the next line. An input that fails the test above keeps a base length
        // of 0.
        const double Edge = std::sqrt(Area / SourceTriangleCount * EquilateralEdgeSquaredPerArea);
        BaseEdgeLength = std::floor(Edge * 100.0 + 0.5) * 0.01;
    }
    TriangleCountTarget = BasicProperties->TargetTriangleCount;
    EdgeLengthPercentage = 100;
    TargetPercentage = 100;
    // Expresses the base tool's triangle count as a share of the input, at most 100. A target of
    // 5000 gives 25 for an input of 20000 triangles, while an input of 2000 would give 250 and is
    // held at 100.
    if (SourceTriangleCount > 0)
        TargetPercentage = std::clamp(int32(double(TriangleCountTarget) / SourceTriangleCount * 100.0), 1, 100);
    UpdateRemeshTarget();
    ApplySystemDefaults();

    URemeshMeshToolProperties& Settings = *BasicProperties;
    const auto OnBool = [this](bool) { InvalidatePreview(); };
    const auto OnInt = [this](int32) { InvalidatePreview(); };
    // The target fields are not watched: UpdateRemeshTarget writes them and invalidates the
    // preview itself. The other settings are written straight by the panel's widgets, so a watcher
    // is what makes the preview recompute.
    for (bool* Flag : {&Settings.bPreserveSharpEdges, &Settings.bDiscardAttributes, &Settings.bReproject,
                       &Settings.bReprojectConstraints, &Settings.bFlips, &Settings.bSplits, &Settings.bCollapses,
                       &Settings.bPreventNormalFlips, &Settings.bPreventTinyTriangles})
        Settings.WatchProperty<bool>(*Flag, OnBool);
    Settings.WatchProperty<ERemeshSmoothingType>(Settings.SmoothingType, [this](ERemeshSmoothingType) { InvalidatePreview(); });
    Settings.WatchProperty<float>(Settings.SmoothingStrength, [this](float) { InvalidatePreview(); });
    Settings.WatchProperty<ERemeshType>(Settings.RemeshType, [this](ERemeshType) { InvalidatePreview(); });
    Settings.WatchProperty<EMeshBoundaryConstraint>(Settings.MeshBoundaryConstraint,
                                                    [this](EMeshBoundaryConstraint) { InvalidatePreview(); });
    Settings.WatchProperty<EGroupBoundaryConstraint>(Settings.GroupBoundaryConstraint,
                                                     [this](EGroupBoundaryConstraint) { InvalidatePreview(); });
    Settings.WatchProperty<int32>(Settings.RemeshIterations, OnInt);
    Settings.WatchProperty<int32>(Settings.MaxRemeshIterations, OnInt);
}

void UZVRemeshMeshTool::ApplySystemDefaults()
{
    // BasicProperties is dereferenced without a test, so callers check it first. The method only
    // writes fields and leaves it to the caller to refresh the preview.
    URemeshMeshToolProperties& Settings = *BasicProperties;
    Settings.bDiscardAttributes = true;
    Settings.bPreserveSharpEdges = false;
    Settings.bReprojectConstraints = true;
    Settings.SmoothingType = ERemeshSmoothingType::Uniform;
    Settings.RemeshType = ERemeshType::FullPass;
}

void UZVRemeshMeshTool::UpdateRemeshTarget()
{
    if (BasicProperties)
    {
        URemeshMeshToolProperties& Settings = *BasicProperties;
        const int64 InputTriangles = OriginalMesh ? OriginalMesh->TriangleCount() : 0;
        // Translates the tool's own target members into the settings the remesher reads. Each mode
        // also sets bUseTargetEdgeLength, so that nothing from the previous mode stays in force.
        switch (TargetMode)
        {
        case ERemeshTargetType::TriangleCount:
            Settings.bUseTargetEdgeLength = false;
            Settings.TargetTriangleCount = TriangleCountTarget;
            break;
        case ERemeshTargetType::Percentage:
        {
            // The cap is a hundred times the input, held between 100000 and 10000000. As the panel
            // stops at 1000 percent, only the upper limit is felt there: 2000000 triangles at 1000
            // percent would be 20000000 and are cut to 10000000.
            const int64 Cap = std::clamp<int64>(100 * InputTriangles, 100000, 10000000);
            const int64 Count = int64(double(TargetPercentage) * 0.01 * double(InputTriangles));
            Settings.bUseTargetEdgeLength = false;
            // The count was truncated, so a small share can reach zero: 1 percent of 50 triangles
            // is 0.5, becomes 0 and is raised to 1. An empty input also ends up at 1.
            Settings.TargetTriangleCount = int32(Count < 1 ? 1 : std::min(Count, Cap));
            break;
        }
        case ERemeshTargetType::EdgeLength:
            Settings.bUseTargetEdgeLength = true;
            // The percentage scales the base length measured in Setup: 50 percent of 4.81 gives
            // 2.405.
            Settings.TargetEdgeLength = float(double(EdgeLengthPercentage) * 0.01 * BaseEdgeLength);
            Settings.TargetTriangleCount = 5000;
            break;
        }
    }
    InvalidatePreview();
}

void UZVRemeshMeshTool::ResetSettingsToDefaults()
{
    // The reset also overwrites the tool's defaults and the target fields, so both are written
    // again afterwards. The target mode, count and percentages are members of the tool, not of
    // this set, so the user's chosen target survives.
    ZV::ResetPropertySetToDefaults(BasicProperties.Get());
    if (BasicProperties)
        ApplySystemDefaults();
    UpdateRemeshTarget();
}

URemeshMeshTool* UZVRemeshMeshToolBuilder::CreateNewTool(const FToolBuilderState& SceneState) const
{
    return NewObject<UZVRemeshMeshTool>(SceneState.ToolManager);
}
