#pragma once

// UBrushStampIndicator: the circle that shows a brush on a surface: a ring of the brush radius in
// the plane of the surface, an inner ring at the falloff and a short normal line. It takes no
// input; the tool moves it every tick with Update. An attached component (a sphere preview, for
// instance) is moved along with it so that one call places both.

#include "InteractiveGizmo.h"
#include "Math/Color.h"
#include "Math/Transform.h"
#include "UObject/ObjectPtr.h"

class USceneComponent;

class UBrushStampIndicator : public UInteractiveGizmo
{
    OBJECT_BODY(UBrushStampIndicator, UInteractiveGizmo)

    /** Places the indicator: the transform's Z axis is the surface normal; the attached component
        takes the transform scaled by the radius. */
    virtual void Update(float Radius, const FTransform& WorldTransform, float Falloff);
    void Render(IToolsContextRenderAPI* RenderAPI) override;

    /** Hidden indicators draw nothing and leave the attached component alone. */
    bool bVisible = true;
    float BrushRadius = 1.0f;
    /** 0..1: where the inner (falloff) ring lies, as a share of the radius. */
    float BrushFalloff = 0.5f;
    FVector BrushPosition = FVector(0, 0, 0);
    FVector BrushNormal = FVector(0, 0, 1);

    bool bDrawIndicatorLines = true;
    bool bDrawRadiusCircle = true;
    /** The falloff ring and the normal line. */
    bool bDrawSecondaryLines = true;
    int32 SampleStepCount = 32;
    float LineThickness = 2.0f;
    FLinearColor LineColor = FLinearColor(0.96f, 0.06f, 0.06f, 1.0f);
    float SecondaryLineThickness = 0.5f;
    FLinearColor SecondaryLineColor = FLinearColor(0.5f, 0.5f, 0.5f, 0.5f);

    /** Moved by Update; not owned. */
    TObjectPtr<USceneComponent> AttachedComponent;

    /** The ring points last drawn (world space), for tests and the HUD. */
    const std::vector<FVector>& GetRadiusCircle() const { return RadiusCircle; }

private:
    FTransform BrushTransform;
    std::vector<FVector> RadiusCircle;
};

class UBrushStampIndicatorBuilder : public UInteractiveGizmoBuilder
{
    OBJECT_BODY(UBrushStampIndicatorBuilder, UInteractiveGizmoBuilder)

    UInteractiveGizmo* BuildGizmo(const FToolBuilderState& SceneState) const override;
};
