#pragma once

// The tool-target functions tools use to read and write the object they edit without knowing which
// target interfaces it offers. Each function does nothing (or returns an empty value) when the target
// is null or lacks the interface it needs.

#include "DynamicMesh/DynamicMesh3.h"
#include "Math/Transform.h"
#include "TargetInterfaces/MaterialProvider.h"

class UToolTarget;

namespace UE::ToolTarget
{
/** A copy of the target's mesh; empty without a dynamic-mesh provider. */
UE::Geometry::FDynamicMesh3 GetDynamicMeshCopy(UToolTarget* Target);
/** The target's local-to-world transform; identity without a component-backed target. */
FTransform GetLocalToWorldTransform(UToolTarget* Target);
/** The target's materials by slot; empty without a material provider. */
FComponentMaterialSet GetMaterialSet(UToolTarget* Target, bool bPreferAssetMaterials = false);
/** Shows or hides the object the target stands for; false when it cannot. */
bool SetSourceObjectVisible(UToolTarget* Target, bool bVisible);
/** Makes a copy of NewMesh the target's mesh, one undoable change where the target records changes;
    false without a dynamic-mesh committer. bTopologyChanged says whether the triangles changed, as
    opposed to only positions and attributes. */
bool CommitDynamicMeshUpdate(UToolTarget* Target, const UE::Geometry::FDynamicMesh3& NewMesh, bool bTopologyChanged);
} // namespace UE::ToolTarget
