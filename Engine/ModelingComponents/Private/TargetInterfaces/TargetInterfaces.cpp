// Class records of the tool-target interfaces that modeling tools ask targets for.

#include "TargetInterfaces/DynamicMeshCommitter.h"
#include "TargetInterfaces/DynamicMeshProvider.h"
#include "TargetInterfaces/MaterialProvider.h"
#include "TargetInterfaces/MeshDescriptionCommitter.h"
#include "TargetInterfaces/MeshDescriptionProvider.h"
#include "TargetInterfaces/PersistentDynamicMeshSource.h"
#include "UObject/Reflection.h"

// The six records in this list share one form: the class, the string "ModelingComponents" and the
// single flag CLASS_Interface, which marks a class as an interface that objects implement rather
// than a type to create by itself. None of them lists properties, so a record differs from its
// neighbours only in the class name.
BEGIN_OBJECT_CLASS(UDynamicMeshProvider, "ModelingComponents")
    CLASS_FLAGS(CLASS_Interface)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UDynamicMeshCommitter, "ModelingComponents")
    CLASS_FLAGS(CLASS_Interface)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UMaterialProvider, "ModelingComponents")
    CLASS_FLAGS(CLASS_Interface)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UMeshDescriptionProvider, "ModelingComponents")
    CLASS_FLAGS(CLASS_Interface)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UMeshDescriptionCommitter, "ModelingComponents")
    CLASS_FLAGS(CLASS_Interface)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UPersistentDynamicMeshSource, "ModelingComponents")
    CLASS_FLAGS(CLASS_Interface)
END_OBJECT_CLASS()
