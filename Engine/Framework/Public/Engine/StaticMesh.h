#pragma once

// UStaticMesh: a mesh asset. This build makes no static-mesh render data at run time, so the asset
// is only the object that asset processors receive.

#include "UObject/Object.h"

class UStaticMesh : public UObject
{
    OBJECT_BODY(UStaticMesh, UObject)
};
