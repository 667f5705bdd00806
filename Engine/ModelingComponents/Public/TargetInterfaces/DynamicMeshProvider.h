#pragma once

// Tool targets that can hand out their mesh as an FDynamicMesh3.

#include "DynamicMesh/DynamicMesh3.h"
#include "UObject/Class.h"

class UDynamicMeshProvider : public UInterface
{
    OBJECT_BODY(UDynamicMeshProvider, UInterface)
};

class IDynamicMeshProvider
{
public:
    virtual ~IDynamicMeshProvider() = default;
    /** A copy of the target's current mesh. */
    virtual UE::Geometry::FDynamicMesh3 GetDynamicMesh() = 0;
};
