// The output-type property set of mesh-creating tools.
#include "PropertySets/CreateMeshObjectTypeProperties.h"

#include "UObject/Reflection.h"

#include <algorithm>

// Turns flags for the allowed output kinds into a list of names, keeps the selected name within
// that list, and translates it to an enum hint. InitializeDefault fills the list;
// GetCurrentCreateMeshType reads only the selection, not the list.
BEGIN_OBJECT_CLASS(UCreateMeshObjectTypeProperties, "ModelingComponents")
    CLASS_FLAGS(CLASS_Transient)
    OBJECT_PROPERTY(OutputType, CPF_Edit)
END_OBJECT_CLASS()

void UCreateMeshObjectTypeProperties::InitializeDefault(bool bEnableStaticMeshes, bool bEnableVolumes, bool bEnableDynamicMeshActor)
{
    OutputTypeNames.clear();
    // Push order sets the fallback priority, because the first entry replaces a selection that is
    // not offered.
    if (bEnableStaticMeshes) OutputTypeNames.push_back(StaticMeshIdentifier);
    if (bEnableVolumes) OutputTypeNames.push_back(VolumeIdentifier);
    if (bEnableDynamicMeshActor) OutputTypeNames.push_back(DynamicMeshActorIdentifier);
    const bool bOffered = std::find(OutputTypeNames.begin(), OutputTypeNames.end(), OutputType) != OutputTypeNames.end();
    // With only volumes and dynamic mesh actors enabled, a static mesh selection becomes the
    // volume one. With no flag set, the selection stays as it was, since front() needs a non-empty
    // list.
    if (!bOffered && !OutputTypeNames.empty())
    {
        OutputType = OutputTypeNames.front();
    }
}

ECreateObjectTypeHint UCreateMeshObjectTypeProperties::GetCurrentCreateMeshType() const
{
    if (OutputType == StaticMeshIdentifier) return ECreateObjectTypeHint::StaticMesh;
    if (OutputType == VolumeIdentifier) return ECreateObjectTypeHint::Volume;
    if (OutputType == DynamicMeshActorIdentifier) return ECreateObjectTypeHint::DynamicMeshActor;
    return ECreateObjectTypeHint::Undefined;
}

bool UCreateMeshObjectTypeProperties::ConfigureCreateMeshObjectParams(FCreateMeshObjectParams& ParamsOut) const
{
    (void)ParamsOut;
    return !OutputTypeNames.empty();
}
