#pragma once

// The "Measure" tool: press and drag over any mesh object to measure, at the point under the
// cursor, the distance between two picked points, the wall thickness along a direction, or the part
// diameter (the smallest circle enclosing the section of the part through the point). Every update
// folds the value into running statistics; measurements can be saved under names, drawn, cleared
// and exported as CSV by the panel. The tool edits nothing and records no undo.

#include "InteractiveTool.h"
#include "InteractiveToolBuilder.h"
#include "InteractiveToolPropertySet.h"
#include "BehaviorTargetInterfaces.h"
#include "SegmentTypes.h"
#include "Tools/Measure/QKMeasureComputations.h"
#include "UObject/ObjectMacros.h"

#include <functional>
#include <vector>

class UDynamicMeshSO;
class FToolDataVisualizer;

enum class EQKMeasureToolMode : int32
{
    PointToPoint = 0,
    MinThickness = 1,
    EnclosingCircle = 2,
};
DECLARE_ENUM(EQKMeasureToolMode);

enum class EQKMeasureToolSnapMode : int32
{
    None = 0,
    Vertices = 1,
    Edges = 2,
    Centroids = 3,
};
DECLARE_ENUM(EQKMeasureToolSnapMode);

enum class EQKMeasureToolDirection : int32
{
    AxisX = 0,
    AxisY = 1,
    AxisZ = 2,
    Normal = 3,
};
DECLARE_ENUM(EQKMeasureToolDirection);

class UQKMeasureToolSettings : public UInteractiveToolPropertySet
{
    OBJECT_BODY(UQKMeasureToolSettings, UInteractiveToolPropertySet)

    EQKMeasureToolMode MeasureMode = EQKMeasureToolMode::MinThickness;
    EQKMeasureToolSnapMode SnapMode = EQKMeasureToolSnapMode::None;
    EQKMeasureToolDirection Direction = EQKMeasureToolDirection::Normal;
    /** The axes of Direction are world axes (true) or the object's own (false). */
    bool bWorldFrame = true;
    int32 NumDecimals = 1;
    bool bShowSaved = true;
    FString SavedMeasureName;
};

/** One measurement, in world space unless noted. */
struct FQKMeasurement
{
    int32 Type = 0; // 0 point to point, 1 thickness, 2 enclosing circle
    FString Name;
    int32 Index = 0;
    FVector3d PointA = FVector3d(0, 0, 0);
    FVector3d PointB = FVector3d(0, 0, 0);
    /** The hit point for the enclosing circle; the unconstrained end (point to point) or a copy of an end. */
    FVector3d PointC = FVector3d(0, 0, 0);
    /** |PointB - PointA| in world units. */
    double Value = 0.0;
    /** Enclosing circle only, in world units and space: the circle in Frame's XY plane and the
        section it encloses. */
    double Radius = 0.0;
    UE::Geometry::FFrame3d Frame;
    std::vector<UE::Geometry::FSegment3d> Segments;
};

/** Running statistics of one press and its drag. */
struct FQKMeasureStats
{
    double Min = 999999.0;
    double Max = 0.0;
    double Sum = 0.0;
    int32 Count = 0;
};

class UQKMeasureTool : public UInteractiveTool, public IClickBehaviorTarget, public IClickDragBehaviorTarget, public IHoverBehaviorTarget
{
    OBJECT_BODY(UQKMeasureTool, UInteractiveTool)

public:
    void Setup() override;
    void Shutdown(EToolShutdownType ShutdownType) override;
    void Render(IToolsContextRenderAPI* RenderAPI) override;
    void DrawHUD(FCanvas* Canvas, IToolsContextRenderAPI* RenderAPI) override;
    bool HasCancel() const override { return false; }
    bool HasAccept() const override { return false; }
    bool CanAccept() const override { return false; }

    virtual void ResetSettingsToDefaults();
    virtual FString GetCurrentText() const;
    /** "Max: " with the maximum when bMax, else "Min: " with the minimum; "--" without a measurement. */
    virtual FString GetMinMaxText(bool bMax) const;
    virtual FString GetAverageText() const;
    /** Saves the current measurement under Name (its type's name when empty), numbered after the
        saved ones of exactly that name. Nothing without a current measurement. */
    virtual void SaveCurrentMeasurement(const FString& Name);
    virtual void ClearSavedMeasurements();
    virtual int32 GetSavedMeasurementCount() const;
    /** Calls Callback(Type, display name, Value) for every saved measurement in order. */
    virtual void ForEachSavedMeasurement(const std::function<void(int32, const FString&, double)>& Callback) const;

    // Input targets.
    void OnUpdateModifierState(int ModifierID, bool bIsOn) override;
    FInputRayHit IsHitByClick(const FInputDeviceRay&) override { return FInputRayHit(); }
    void OnClicked(const FInputDeviceRay&) override {}
    FInputRayHit CanBeginClickDragSequence(const FInputDeviceRay& PressPos) override;
    void OnClickPress(const FInputDeviceRay& PressPos) override;
    void OnClickDrag(const FInputDeviceRay& DragPos) override;
    void OnClickRelease(const FInputDeviceRay&) override {}
    void OnTerminateDragSequence() override {}
    FInputRayHit BeginHoverSequenceHitTest(const FInputDeviceRay&) override { return FInputRayHit(); }
    void OnBeginHover(const FInputDeviceRay&) override {}
    bool OnUpdateHover(const FInputDeviceRay&) override { return false; }
    void OnEndHover() override {}

    /** One measurement update at Ray on LastHitTargetSO, then the statistics. */
    void UpdateMeasureFrame(const FInputDeviceRay& Ray);

    bool HasCurrentMeasurement() const { return bHasCurrent; }
    const FQKMeasurement& GetCurrentMeasurement() const { return Current; }
    const FQKMeasureStats& GetStats() const { return Stats; }
    const std::vector<FQKMeasurement>& GetSavedMeasurements() const { return SavedMeasurements; }

    TObjectPtr<UQKMeasureToolSettings> Settings;
    TObjectPtr<UDynamicMeshSO> LastHitTargetSO;

    /** The display name of a saved measurement: Name, or "Name_Index" from index 1 on. */
    static FString DisplayName(const FQKMeasurement& Measurement);

private:
    /** The press test: the nearest scene object under Ray when it is a mesh object. */
    FInputRayHit HitTest(const FInputDeviceRay& Ray);
    // The mode steps fill Current and return true, or return false with Current unchanged.
    bool MeasurePointToPoint(const UE::Geometry::FDynamicMesh3& Mesh, const UE::Geometry::FDynamicMeshAABBTree3& Tree,
                             const UE::Geometry::FRay3d& LocalRay, const FTransform& Transform, const UE::Geometry::FFrame3d& Frame);
    bool MeasureThickness(const UE::Geometry::FDynamicMesh3& Mesh, const UE::Geometry::FDynamicMeshAABBTree3& Tree,
                          const UE::Geometry::FRay3d& LocalRay, const FTransform& Transform, const UE::Geometry::FFrame3d& Frame);
    bool MeasurePartDiameter(const UE::Geometry::FDynamicMesh3& Mesh, const UE::Geometry::FDynamicMeshAABBTree3& Tree,
                             const UE::Geometry::FRay3d& LocalRay, const FTransform& Transform, const UE::Geometry::FFrame3d& Frame);
    /** The snapped local hit point of LocalRay, or false on a miss. */
    bool HitAndSnap(const UE::Geometry::FDynamicMesh3& Mesh, const UE::Geometry::FDynamicMeshAABBTree3& Tree,
                    const UE::Geometry::FRay3d& LocalRay, FVector3d& PointOut, int32& TriangleOut) const;
    void DrawMeasurement(FToolDataVisualizer& Draw, const FQKMeasurement& Measurement) const;
    FString FormatValue(const FString& Label, double Value) const;

    bool bShiftDown = false;
    bool bCtrlDown = false;
    FInputDeviceRay LastDragRay;
    /** The scene hit of the accepted press (distance, normal, position). */
    double LastHitDistance = 0.0;
    FVector3d LastHitNormal = FVector3d(0, 0, 1);
    FQKMeasureStats Stats;
    FQKMeasurement Current;
    bool bHasCurrent = false;
    std::vector<FQKMeasurement> SavedMeasurements;
    QK::FQKMeasureScratch Scratch;
};

class UQKMeasureToolBuilder : public UInteractiveToolBuilder
{
    OBJECT_BODY(UQKMeasureToolBuilder, UInteractiveToolBuilder)

public:
    bool CanBuildTool(const FToolBuilderState&) const override { return true; }
    UInteractiveTool* BuildTool(const FToolBuilderState& SceneState) const override;
};
