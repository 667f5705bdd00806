/*
 * Exposes the grid material structs to property reflection, where a material ID's reference type
 * and index can be seen but not edited.
 */
#include "GridActor/ZVGridMaterialTypes.h"

#include "Materials/MaterialInterface.h"

BEGIN_STRUCT(FZVGridMaterialID, "ZorvaneUEScene")
    OBJECT_PROPERTY(ReferenceType, CPF_Edit | CPF_EditConst)
    OBJECT_PROPERTY(Index, CPF_Edit | CPF_EditConst)
END_STRUCT()

BEGIN_STRUCT(FZVGridExternalMaterial, "ZorvaneUEScene")
    OBJECT_PROPERTY(Material, CPF_Edit)
    OBJECT_PROPERTY(Name, CPF_Edit)
    OBJECT_PROPERTY(MaterialID, CPF_Edit | CPF_BlueprintReadOnly)
END_STRUCT()
