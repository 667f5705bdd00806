#pragma once

// A grid and its material set bundled into one shareable object that grid components can use in
// place of their own grid.

#include "UObject/ObjectGlobals.h"

class UZVGridMaterialSet;
class UZVModelGrid;

class UZVModelGridAsset : public UObject
{
    OBJECT_BODY(UZVModelGridAsset, UObject)

public:
    /** Creates the subobjects "ModelGrid" and "InternalMaterialSet". */
    UZVModelGridAsset();

    UZVModelGrid* GetGrid() const { return ModelGrid; }

    TObjectPtr<UZVModelGrid> ModelGrid;
    TObjectPtr<UZVGridMaterialSet> InternalMaterialSet;
};
