/*
 * Registers the material type enum and both material classes with the reflection system, which
 * sees just the properties listed for each class.
 */
#include "MeshScene/ZVMaterial.h"

#include "UObject/Reflection.h"

IMPLEMENT_ENUM(EZVMaterialType, "RuntimeToolsSystem", BaseColorOnly)

BEGIN_OBJECT_CLASS(UZVMaterial, "RuntimeToolsSystem")
    OBJECT_PROPERTY(Name)
    OBJECT_PROPERTY(MaterialType)
    OBJECT_PROPERTY(Metallic)
    OBJECT_PROPERTY(Roughness)
    OBJECT_PROPERTY(Specular)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UZVMaterialSet, "RuntimeToolsSystem")
    OBJECT_PROPERTY(Materials)
END_OBJECT_CLASS()
