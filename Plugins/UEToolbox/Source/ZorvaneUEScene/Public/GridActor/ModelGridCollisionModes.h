#pragma once

// Collision choices of grid components and of the preview meshes of grid actors.

#include "UObject/Reflection.h"

enum class EModelGridMeshCollisionMode : uint8
{
    NoCollision = 0,
    ComplexAsSimple = 1,
};
DECLARE_ENUM(EModelGridMeshCollisionMode);

enum class EModelGridComponentCollisionMode : uint8
{
    NoCollision = 0,
    GridCollider = 1,
};
DECLARE_ENUM(EModelGridComponentCollisionMode);
