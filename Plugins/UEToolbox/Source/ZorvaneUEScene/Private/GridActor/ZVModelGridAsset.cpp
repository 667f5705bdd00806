/*
 * Defines an asset that owns a grid and a matching material set. The constructor creates both as
 * default subobjects, and the instanced flags mark them as objects belonging to the asset.
 */
#include "GridActor/ZVModelGridAsset.h"

#include "GridActor/ZVGridMaterialSet.h"
#include "GridActor/ZVModelGrid.h"
#include "UObject/Reflection.h"

BEGIN_OBJECT_CLASS(UZVModelGridAsset, "ZorvaneUEScene")
    CLASS_FLAGS(CLASS_HasInstancedReference)
    OBJECT_PROPERTY(ModelGrid, CPF_Edit | CPF_EditConst | CPF_Instanced)
    OBJECT_PROPERTY(InternalMaterialSet, CPF_Edit | CPF_EditConst | CPF_Instanced)
    OBJECT_FUNCTION(GetGrid)
END_OBJECT_CLASS()

UZVModelGridAsset::UZVModelGridAsset()
{
    ModelGrid = CreateDefaultSubobject<UZVModelGrid>(FName("ModelGrid"));
    InternalMaterialSet = CreateDefaultSubobject<UZVGridMaterialSet>(FName("InternalMaterialSet"));
}
