#pragma once

// UConstructionPlaneMechanic: a plane (a frame) in the world that the user moves and turns with a
// transform gizmo. Every user move that the owner's CanUpdatePlaneFunc allows updates Plane and
// broadcasts OnPlaneChanged; the owner can also place the plane itself without a broadcast.

#include "BaseGizmos/CombinedTransformGizmo.h"
#include "Delegates/Delegate.h"
#include "InteractionMechanic.h"
#include "Math/Frame3.h"

#include <functional>

class UTransformProxy;
class UWorld;

class UConstructionPlaneMechanic : public UInteractionMechanic
{
    OBJECT_BODY(UConstructionPlaneMechanic, UInteractionMechanic)

    /** Creates the gizmo (translate and rotate handles; uniform scale where the gizmo allows it) at the
        plane through the parent tool's gizmo manager. */
    virtual void Initialize(UWorld* TargetWorld, const UE::Geometry::FFrame3d& InitialPlane);
    /** Destroys the gizmo. */
    void Shutdown() override;

    /** Places the plane and its gizmo without telling OnPlaneChanged. */
    virtual void SetPlaneWithoutBroadcast(const UE::Geometry::FFrame3d& Plane);

    /** Asked before a user move changes the plane; the default allows every move. */
    std::function<bool()> CanUpdatePlaneFunc = [] { return true; };
    TMulticastDelegate<void()> OnPlaneChanged;

    UE::Geometry::FFrame3d Plane;
    TObjectPtr<UCombinedTransformGizmo> PlaneTransformGizmo;
    TObjectPtr<UTransformProxy> PlaneTransformProxy;

protected:
    void OnProxyTransformChanged(const FTransform& Transform);

    TWeakObjectPtr<UWorld> World;
    bool bSettingPlane = false;
};
