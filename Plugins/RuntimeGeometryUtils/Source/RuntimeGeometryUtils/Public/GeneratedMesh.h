// UGeneratedMesh: a script-callable object that owns one dynamic mesh and builds it with chainable
// operations (append primitives, load an OBJ file). Create it with NewObject in the transient package.
#pragma once

#include "DynamicMesh/DynamicMesh3.h"
#include "Math/Transform.h"
#include "Templates/Function.h"
#include "UObject/Object.h"

#include <memory>

UCLASS(Transient)
class UGeneratedMesh : public UObject
{
    OBJECT_BODY(UGeneratedMesh, UObject)

public:
    // Starts with an empty mesh that has triangle groups and the attribute set, and an identity append transform.
    UGeneratedMesh();
    ~UGeneratedMesh() override;

    // Every primitive appended from now on is moved by Transform first. The mesh is unchanged.
    UFUNCTION(BlueprintCallable)
    UGeneratedMesh* SetAppendTransform(const FTransform& Transform);
    // Appended primitives stay where their generator puts them again.
    UFUNCTION(BlueprintCallable)
    UGeneratedMesh* ClearAppendTransform();
    const FTransform& GetAppendTransform() const { return AppendTransform; }

    // Appends a latitude-longitude sphere of Radius centred on the (transformed) origin, with Slices points
    // per ring and Stacks rings from pole to pole (poles counted), each raised to at least 3.
    UFUNCTION(BlueprintCallable)
    UGeneratedMesh* AppendSphere(float Radius, int32 Slices, int32 Stacks);

    // Replaces the mesh by the OBJ file's content (normals, UVs, vertex colours; triangles reversed when
    // bFlipOrientation) and resets the append transform. On failure logs a Warning, changes nothing and
    // returns false.
    UFUNCTION(BlueprintCallable)
    bool ReadMeshFromFile(const FString& Path, bool bFlipOrientation);

    // Empties the mesh (triangle groups and attribute set enabled again) and resets the append transform.
    UFUNCTION(BlueprintCallable)
    UGeneratedMesh* ResetMesh();

    // The owned mesh; it stays owned by this object.
    UE::Geometry::FDynamicMesh3& GetMesh() { return *Mesh; }
    const UE::Geometry::FDynamicMesh3& GetMesh() const { return *Mesh; }

    // Calls EditFunc once with the owned mesh; the way for outside code to change it in place.
    virtual void EditMeshInPlace(TFunctionRef<void(UE::Geometry::FDynamicMesh3&)> EditFunc);

private:
    // Moves Primitive by AppendTransform (never reversing triangles) and appends it to the mesh.
    void AppendMeshWithAppendTransform(UE::Geometry::FDynamicMesh3&& Primitive);

    FTransform AppendTransform = FTransform::Identity;
    std::unique_ptr<UE::Geometry::FDynamicMesh3> Mesh;
};
