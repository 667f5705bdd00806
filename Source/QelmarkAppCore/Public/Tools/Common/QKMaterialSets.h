#pragma once

// Material sets of mesh objects as the object tools (duplicate, combine, split, material utility)
// handle them: copies that share nothing with their source (so painting one object never changes
// another), the number of material slots an object's triangles index, and the undo record that
// swaps an object's whole set.

#include "InteractiveToolChange.h"
#include "MeshScene/SceneObjectChanges.h"
#include "UObject/ObjectPtr.h"

#include <cstdint>
#include <vector>

class UDynamicMeshSO;
class UObject;
class UZVMaterial;
class UZVMaterialSet;

namespace UE::Geometry
{
class FDynamicMesh3;
}

namespace QK
{
/** A new material under Outer with Source's name, type, surface values and base-colour image; null for null. */
UZVMaterial* CopyMaterial(const UZVMaterial* Source, UObject* Outer);
/** A new set under Outer holding copies of Source's materials in order (null entries stay null); null for null. */
UZVMaterialSet* CopyMaterialSet(const UZVMaterialSet* Source, UObject* Outer);
/** The number of slots Mesh's triangles use with Set: the set's size, raised to the largest material id
    plus one, and at least 1. */
int32_t CountMaterialSlots(const UE::Geometry::FDynamicMesh3& Mesh, const UZVMaterialSet* Set);
/** A new set under Outer with copies of only the materials of Source that Mesh's triangles use, in
    slot order; Mesh's material ids are renumbered to match. Null (and Mesh untouched) for a null Source. */
UZVMaterialSet* CopyUsedMaterials(const UZVMaterialSet* Source, UE::Geometry::FDynamicMesh3& Mesh, UObject* Outer);
} // namespace QK

/** Swaps a mesh object's material set (the scene's own record of it). */
using FQKSetMaterialSetChange = FDynamicMeshSOMaterialSetChange;
