/*
 * Describes the folder property and its Path to the reflection system.
 */
#include "PropertyTypes/FolderProperty.h"

#include "UObject/Reflection.h"

BEGIN_STRUCT(FZVFolderProperty, "ZorvaneUEToolCore")
    OBJECT_PROPERTY(Path)
END_STRUCT()
