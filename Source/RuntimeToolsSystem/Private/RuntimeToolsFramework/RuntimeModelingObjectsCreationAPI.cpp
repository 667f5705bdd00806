#include "RuntimeToolsFramework/RuntimeModelingObjectsCreationAPI.h"

#include "MeshScene/DynamicMeshSO.h"
#include "MeshScene/ZVSceneSubsystem.h"
#include "RuntimeToolsFramework/SceneMaterialLookup.h"
#include "UObject/Reflection.h"

BEGIN_OBJECT_CLASS(URuntimeModelingObjectsCreationAPI, "RuntimeToolsSystem")
    CLASS_FLAGS(CLASS_Transient)
END_OBJECT_CLASS()

namespace
{
void InitializeFromParams(UDynamicMeshSO* Object, const FCreateMeshObjectParams& Params)
{
    if (Params.MeshType == ECreateMeshObjectSourceMeshType::DynamicMesh)
    {
        Object->InitializeFromMesh(Params.TargetWorld, Params.DynamicMesh ? *Params.DynamicMesh : UE::Geometry::FDynamicMesh3());
    }
    else
    {
        Object->InitializeFromMeshDescription(Params.TargetWorld, Params.MeshDescription ? &*Params.MeshDescription : nullptr);
    }
    Object->SetTransform(Params.Transform);
    // The scene gives the suffix when it makes the name unique.
    Object->EditName([&Params](FZVSceneObjectName& Name) { Name.BaseName = Params.BaseName; });
}

/** A set of the new object's own with the same entries, so that it saves and shows as its source did. */
void GiveMaterialsOf(UDynamicMeshSO& Object, const UZVMaterialSet& Source)
{
    UZVMaterialSet* Copy = NewObject<UZVMaterialSet>(&Object);
    Copy->Materials = Source.Materials;
    Object.SetMaterialSet(Copy);
}
}

FCreateMeshObjectResult URuntimeModelingObjectsCreationAPI::CreateMeshObject(const FCreateMeshObjectParams& CreateMeshParams)
{
    UZVSceneSubsystem* Scene = UZVSceneSubsystem::GetInstance();
    if (!Scene)
    {
        return FCreateMeshObjectResult{ECreateModelingObjectResult::Failed_Unknown};
    }
    // Materials are found before the new object joins the scene, so that it cannot match itself.
    UZVMaterialSet* SourceMaterials = FindSceneMaterialsShowing(*Scene, CreateMeshParams.Materials, GetTransientPackage());
    UDynamicMeshSO* Object = Scene->CreateDynamicMeshSO(
        [&CreateMeshParams, SourceMaterials](UDynamicMeshSO* New) {
            InitializeFromParams(New, CreateMeshParams);
            if (SourceMaterials)
            {
                GiveMaterialsOf(*New, *SourceMaterials);
            }
        },
        -1, true);
    FCreateMeshObjectResult Result;
    Result.ResultCode = ECreateModelingObjectResult::Ok;
    Result.NewActor = Object->GetActor();
    Result.NewComponent = Object->GetMeshComponent();
    return Result;
}

FCreateTextureObjectResult URuntimeModelingObjectsCreationAPI::CreateTextureObject(const FCreateTextureObjectParams&)
{
    return FCreateTextureObjectResult{ECreateModelingObjectResult::Failed_InvalidTexture};
}
