// Class records of the mesh asset and its attachable user data.

#include "Engine/AssetUserData.h"
#include "Engine/StaticMesh.h"

#include "UObject/Reflection.h"

BEGIN_OBJECT_CLASS(UAssetUserData, "Engine")
    CLASS_FLAGS(CLASS_Abstract | CLASS_EditInlineNew | CLASS_DefaultToInstanced)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UStaticMesh, "Engine")
END_OBJECT_CLASS()
