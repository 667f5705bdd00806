// The grid gizmos' type identifiers and their registration with a gizmo manager.

#include "Gizmos/ZVGridGizmoTypes.h"

#include "Gizmos/BoxRegionClickGizmo.h"
#include "Gizmos/EdgeOnAxisGizmo.h"
#include "Gizmos/UnitCellRotationGizmo.h"
#include "InteractiveGizmoManager.h"

namespace ZV
{
// These strings are the keys the builders are registered under, so a gizmo must be requested with
// the same text.
const FString UnitCellRotationGizmoType = "UnitCellRotationGizmo";
const FString EdgeOnAxisGizmoType = "EdgeOnAxisGizmo";
const FString BoxRegionClickGizmoType = "BoxRegionClickGizmo";

namespace
{
template <typename TBuilder> void RegisterIfMissing(UInteractiveGizmoManager* Manager, const FString& Type)
{
    // Makes repeated registration harmless: a builder already present under this type stays in
    // place, and no second one is created.
    if (!Manager->IsGizmoTypeRegistered(Type))
    {
        Manager->RegisterGizmoType(Type, NewObject<TBuilder>(Manager));
    }
}
} // namespace

void RegisterGridGizmoTypes(UInteractiveGizmoManager* GizmoManager)
{
    // Without a manager nothing is registered, and RegisterIfMissing may rely on a valid pointer.
    if (!GizmoManager)
    {
        return;
    }
    RegisterIfMissing<UUnitCellRotationGizmoBuilder>(GizmoManager, UnitCellRotationGizmoType);
    RegisterIfMissing<UEdgeOnAxisGizmoBuilder>(GizmoManager, EdgeOnAxisGizmoType);
    RegisterIfMissing<UBoxRegionClickGizmoBuilder>(GizmoManager, BoxRegionClickGizmoType);
}
}
