#pragma once

// The material layout of a combined mesh object: one material set holding the materials of every
// input in input order, and for each input the offset its own material ids move by. An input
// without a set takes one empty slot (the scene's default surface), so its triangles keep the look
// they had; when no input has a set, none is made and no id moves.

#include "UObject/ObjectPtr.h"

#include <cstdint>
#include <vector>

class UDynamicMeshSO;
class UObject;
class UZVMaterialSet;

namespace QK
{
struct FCombinedMaterials
{
    /** Null when no input has a material set. */
    TObjectPtr<UZVMaterialSet> Set;
    /** One per input: the slot of its material 0 in Set. */
    std::vector<int32_t> Offsets;
};

/** The layout for Inputs in order. The first input's materials are taken over as they are when
    bReuseFirst (the object that keeps them); every other material is a copy. */
FCombinedMaterials CombineMaterialSets(const std::vector<UDynamicMeshSO*>& Inputs, UObject* Outer, bool bReuseFirst);
} // namespace QK
