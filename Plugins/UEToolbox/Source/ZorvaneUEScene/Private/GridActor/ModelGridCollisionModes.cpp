/*
 * Registers the value names of two collision mode enums for reflection.
 */
#include "GridActor/ModelGridCollisionModes.h"

IMPLEMENT_ENUM(EModelGridMeshCollisionMode, "ZorvaneUEScene", NoCollision, ComplexAsSimple)
IMPLEMENT_ENUM(EModelGridComponentCollisionMode, "ZorvaneUEScene", NoCollision, GridCollider)
