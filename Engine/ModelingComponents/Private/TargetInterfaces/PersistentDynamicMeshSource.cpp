/*
 * Replaces the whole mesh held by a tool target's source, then gives the source a change object
 * with the meshes from before and after.
 */
#include "TargetInterfaces/PersistentDynamicMeshSource.h"

#include "Changes/MeshReplacementChange.h"
#include "UDynamicMesh.h"

#define LOCTEXT_NAMESPACE "DynamicMeshToolTarget"

void UE::ToolTarget::CommitDynamicMeshUpdate(IPersistentDynamicMeshSource& Source, const UE::Geometry::FDynamicMesh3& NewMesh)
{
    UDynamicMesh* Container = Source.GetDynamicMeshContainer();
    if (!Container)
    {
        return;
    }
    // Before has to be copied ahead of EditMesh, which overwrites the mesh it is taken from.
    auto Before = std::make_shared<UE::Geometry::FDynamicMesh3>(Container->GetMeshRef());
    auto After = std::make_shared<UE::Geometry::FDynamicMesh3>(NewMesh);
    Container->EditMesh([&](UE::Geometry::FDynamicMesh3& Mesh) { Mesh = *After; },
                        EDynamicMeshChangeType::MeshReplacementChange);
    Source.CommitDynamicMeshChange(std::make_unique<FMeshReplacementChange>(std::move(Before), std::move(After)),
                                   LOCTEXT("UpdateMeshChange", "Update Mesh"));
}

#undef LOCTEXT_NAMESPACE
