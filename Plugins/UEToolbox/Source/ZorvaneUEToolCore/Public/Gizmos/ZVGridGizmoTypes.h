#pragma once

// The type identifiers under which the ModelGrid tools register the grid gizmos' builders with the
// gizmo manager and create their instances, and a helper that registers the builders that are missing.

#include "CoreMinimal.h"

class UInteractiveGizmoManager;

namespace ZV
{
extern const FString UnitCellRotationGizmoType; // "UnitCellRotationGizmo"
extern const FString EdgeOnAxisGizmoType;       // "EdgeOnAxisGizmo"
extern const FString BoxRegionClickGizmoType;   // "BoxRegionClickGizmo"

/** Registers a builder (outer: the manager) for each of the three types the manager does not know yet. */
void RegisterGridGizmoTypes(UInteractiveGizmoManager* GizmoManager);
}
