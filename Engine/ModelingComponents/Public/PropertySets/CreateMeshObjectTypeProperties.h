#pragma once

// UCreateMeshObjectTypeProperties: the property set with which a tool that creates a new mesh object
// lets the user choose the kind of object (static mesh, volume, dynamic-mesh actor) among the kinds
// the tool offers. The set is worth showing only when more than one kind is offered; subclasses add
// their own fields and keep them in step through UpdatePropertyVisibility.

#include "InteractiveToolPropertySet.h"
#include "ModelingObjectsCreationAPI.h"

#include <vector>

enum class ECreateObjectTypeHint : uint8
{
    Undefined = 0,
    StaticMesh = 1,
    Volume = 2,
    DynamicMeshActor = 3,
};

class UCreateMeshObjectTypeProperties : public UInteractiveToolPropertySet
{
    OBJECT_BODY(UCreateMeshObjectTypeProperties, UInteractiveToolPropertySet)

    static constexpr const char* StaticMeshIdentifier = "StaticMesh";
    static constexpr const char* VolumeIdentifier = "Volume";
    static constexpr const char* DynamicMeshActorIdentifier = "DynamicMeshActor";

    /** The chosen kind, one of the offered identifiers. */
    FString OutputType = StaticMeshIdentifier;

    /** Offers the enabled kinds in the order static mesh, volume, dynamic-mesh actor; an OutputType
        that is not offered becomes the first offered one. */
    void InitializeDefault(bool bEnableStaticMeshes = true, bool bEnableVolumes = true, bool bEnableDynamicMeshActor = true);
    const std::vector<FString>& GetOutputTypeNames() const { return OutputTypeNames; }
    /** More than one kind is offered. */
    bool ShouldShowPropertySet() const { return OutputTypeNames.size() > 1; }
    ECreateObjectTypeHint GetCurrentCreateMeshType() const;
    /** Runs whenever OutputType changes; subclasses show or hide their fields here. */
    virtual void UpdatePropertyVisibility() {}
    /** Prepares the creation parameters for the chosen kind; false when no kind is offered. Every kind
        is created from the dynamic mesh here, so the mesh is handed over as it is. */
    bool ConfigureCreateMeshObjectParams(FCreateMeshObjectParams& ParamsOut) const;

private:
    std::vector<FString> OutputTypeNames;
};
