#pragma once

// Tool targets backed by a UDynamicMesh that lives on after the tool (a component's mesh object),
// and the standard way a new mesh is committed through one: the mesh object takes the new mesh and
// a mesh-replacement change of the old and the new mesh goes to the target's change record.

#include "DynamicMesh/DynamicMesh3.h"
#include "Internationalization/Text.h"
#include "InteractiveToolChange.h"
#include "UObject/Class.h"

#include <memory>

class UDynamicMesh;
class UDynamicMeshComponent;

class UPersistentDynamicMeshSource : public UInterface
{
    OBJECT_BODY(UPersistentDynamicMeshSource, UInterface)
};

class IPersistentDynamicMeshSource
{
public:
    virtual ~IPersistentDynamicMeshSource() = default;
    virtual UDynamicMesh* GetDynamicMeshContainer() = 0;
    virtual bool HasDynamicMeshComponent() const = 0;
    virtual UDynamicMeshComponent* GetDynamicMeshComponent() = 0;
    /** Records Change (already applied) as the target's undoable edit; Message describes it. */
    virtual void CommitDynamicMeshChange(std::unique_ptr<FToolCommandChange> Change, const FText& ChangeMessage) = 0;
};

namespace UE::ToolTarget
{
/** Replaces the source's mesh by a copy of NewMesh and commits a mesh-replacement change ("Update
    Mesh") of the old and the new mesh. Nothing when the source has no mesh container. */
void CommitDynamicMeshUpdate(IPersistentDynamicMeshSource& Source, const UE::Geometry::FDynamicMesh3& NewMesh);
}
