#pragma once

// UModelingObjectsCreationAPI: how modeling tools create new scene objects (meshes, textures,
// materials, actors, components) without knowing what the application's scene is. The application
// puts one implementation into the tools context's object store; tools reach it through the
// UE::Modeling functions below. Every operation here fails until a subclass provides it.

#include "DynamicMesh/DynamicMesh3.h"
#include "Math/Transform.h"
#include "MeshDescription/MeshDescription.h"
#include "UObject/ObjectGlobals.h"

#include <optional>
#include <vector>

class AActor;
class UInteractiveToolManager;
class UMaterialInterface;
class UPrimitiveComponent;
class UTexture2D;
class UWorld;

enum class ECreateModelingObjectResult : uint8
{
    Ok = 0,
    Cancelled = 1,
    Failed_Unknown = 2,
    Failed_NoAPIFound = 3,
    Failed_InvalidWorld = 4,
    Failed_InvalidMesh = 5,
    Failed_InvalidTexture = 6,
    Failed_AssetCreationFailed = 7,
    Failed_ActorCreationFailed = 8,
    Failed_InvalidMaterial = 9,
};

enum class ECreateMeshObjectSourceMeshType : uint8
{
    MeshDescription = 0,
    DynamicMesh = 1,
};

struct FCreateMeshObjectParams
{
    /** The object the new one is derived from, when there is one. */
    UPrimitiveComponent* SourceComponent = nullptr;
    UWorld* TargetWorld = nullptr;
    FTransform Transform = FTransform::Identity;
    FString BaseName;
    std::vector<UMaterialInterface*> Materials;
    ECreateMeshObjectSourceMeshType MeshType = ECreateMeshObjectSourceMeshType::MeshDescription;
    std::optional<FMeshDescription> MeshDescription;
    std::optional<UE::Geometry::FDynamicMesh3> DynamicMesh;

    /** Sets the mesh and the source type to match. */
    void SetMesh(FMeshDescription&& Description);
    void SetMesh(const UE::Geometry::FDynamicMesh3& Mesh);
    void SetMesh(UE::Geometry::FDynamicMesh3&& Mesh);
};

struct FCreateMeshObjectResult
{
    ECreateModelingObjectResult ResultCode = ECreateModelingObjectResult::Ok;
    AActor* NewActor = nullptr;
    UPrimitiveComponent* NewComponent = nullptr;
    UObject* NewAsset = nullptr;

    bool IsOK() const { return ResultCode == ECreateModelingObjectResult::Ok; }
};

struct FCreateTextureObjectParams
{
    UWorld* TargetWorld = nullptr;
    UObject* StoreRelativeToObject = nullptr;
    FString BaseName;
    UTexture2D* GeneratedTransientTexture = nullptr;
};

struct FCreateTextureObjectResult
{
    ECreateModelingObjectResult ResultCode = ECreateModelingObjectResult::Ok;
    UObject* NewAsset = nullptr;

    bool IsOK() const { return ResultCode == ECreateModelingObjectResult::Ok; }
};

struct FCreateMaterialObjectParams
{
    UWorld* TargetWorld = nullptr;
    UObject* StoreRelativeToObject = nullptr;
    FString BaseName;
    UMaterialInterface* MaterialToDuplicate = nullptr;
};

struct FCreateMaterialObjectResult
{
    ECreateModelingObjectResult ResultCode = ECreateModelingObjectResult::Ok;
    UObject* NewAsset = nullptr;

    bool IsOK() const { return ResultCode == ECreateModelingObjectResult::Ok; }
};

struct FCreateActorParams
{
    UWorld* TargetWorld = nullptr;
    FTransform Transform = FTransform::Identity;
    FString BaseName;
    UObject* TemplateAsset = nullptr;
};

struct FCreateActorResult
{
    ECreateModelingObjectResult ResultCode = ECreateModelingObjectResult::Ok;
    AActor* NewActor = nullptr;

    bool IsOK() const { return ResultCode == ECreateModelingObjectResult::Ok; }
};

struct FCreateComponentParams
{
    AActor* TargetActor = nullptr;
    FTransform Transform = FTransform::Identity;
    FString BaseName;
    UObject* TemplateAsset = nullptr;
};

struct FCreateComponentResult
{
    ECreateModelingObjectResult ResultCode = ECreateModelingObjectResult::Ok;
    UPrimitiveComponent* NewComponent = nullptr;

    bool IsOK() const { return ResultCode == ECreateModelingObjectResult::Ok; }
};

class UModelingObjectsCreationAPI : public UObject
{
    OBJECT_BODY(UModelingObjectsCreationAPI, UObject)

    virtual FCreateMeshObjectResult CreateMeshObject(const FCreateMeshObjectParams& CreateMeshParams);
    virtual FCreateTextureObjectResult CreateTextureObject(const FCreateTextureObjectParams& CreateTexParams);
    virtual FCreateMaterialObjectResult CreateMaterialObject(const FCreateMaterialObjectParams& CreateMaterialParams);
    virtual FCreateActorResult CreateNewActor(const FCreateActorParams& CreateActorParams);
    virtual FCreateComponentResult CreateNewComponentOnActor(const FCreateComponentParams& CreateComponentParams);

    /** True when the move forms below take over their parameters; false: callers use the forms above. */
    virtual bool HasMoveVariants() const { return false; }
    virtual FCreateMeshObjectResult CreateMeshObject(FCreateMeshObjectParams&& CreateMeshParams);
    virtual FCreateTextureObjectResult CreateTextureObject(FCreateTextureObjectParams&& CreateTexParams);
};

namespace UE::Modeling
{
/** Creates the mesh object through the creation interface in the tool manager's context store;
    Failed_NoAPIFound without one. */
FCreateMeshObjectResult CreateMeshObject(UInteractiveToolManager* ToolManager, FCreateMeshObjectParams&& CreateMeshParams);
FCreateTextureObjectResult CreateTextureObject(UInteractiveToolManager* ToolManager, FCreateTextureObjectParams&& CreateTexParams);
}
