#pragma once

// UDragAlignmentMechanic: while a transform gizmo it was added to is dragged with the Ctrl key held,
// the gizmo's translation snaps to the surface of the nearest visible object under the pointer (kept
// on the dragged axis or plane by the gizmo). The owner names what the alignment passes over, such as
// the previews of the object being moved. Shutdown takes the alignment off every gizmo again.

#include "InteractionMechanic.h"
#include "ToolSceneQueriesUtil.h"
#include "UObject/WeakObjectPtr.h"

#include <functional>
#include <vector>

class UCombinedTransformGizmo;

class UDragAlignmentMechanic : public UInteractionMechanic
{
    OBJECT_BODY(UDragAlignmentMechanic, UInteractionMechanic)

    void Setup(UInteractiveTool* ParentTool) override;
    void Shutdown() override;

    /** Aligns Gizmo's translation drags; IgnoredObjects is asked at every aligned drag step (the
        objects to pass over may change while the tool runs); empty passes over nothing. */
    void AddToGizmo(UCombinedTransformGizmo* Gizmo,
                    std::function<ToolSceneQueriesUtil::FVisibleObjectQueryIgnore()> IgnoredObjects = {});

    /** Whether the alignment modifier (Ctrl) is held in the input the tool's router last delivered. */
    bool IsAlignmentModifierDown() const;
    /** Where Ray meets the nearest visible object not ignored; false on a miss. */
    bool CastAlignmentRay(const FRay& Ray, FVector& OutPoint,
                          const ToolSceneQueriesUtil::FVisibleObjectQueryIgnore& Ignore) const;

private:
    std::vector<TWeakObjectPtr<UCombinedTransformGizmo>> AlignedGizmos;
};
