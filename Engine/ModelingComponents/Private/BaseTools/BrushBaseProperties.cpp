/*
 * Registers a transient settings class for brushes with the reflection system and exposes its
 * size, radius, strength and falloff for editing.
 */
#include "BaseTools/BrushBaseProperties.h"

#include "UObject/Reflection.h"

BEGIN_OBJECT_CLASS(UBrushBaseProperties, "ModelingComponents")
    CLASS_FLAGS(CLASS_Transient)
    OBJECT_PROPERTY(BrushSize, CPF_Edit)
    OBJECT_PROPERTY(bSpecifyRadius, CPF_Edit)
    OBJECT_PROPERTY(BrushRadius, CPF_Edit)
    OBJECT_PROPERTY(BrushStrength, CPF_Edit)
    OBJECT_PROPERTY(BrushFalloffAmount, CPF_Edit)
END_OBJECT_CLASS()
