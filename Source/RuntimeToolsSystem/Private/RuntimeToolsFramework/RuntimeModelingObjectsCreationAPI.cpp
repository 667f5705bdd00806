#include "RuntimeToolsFramework/RuntimeModelingObjectsCreationAPI.h"

#include "MeshScene/DynamicMeshSO.h"
#include "MeshScene/ZVSceneSubsystem.h"
#include "UObject/Reflection.h"

#include <algorithm>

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

/** The scene's materials behind engine materials that a tool took from a scene object: the set of the
    object that shows exactly these materials, or null. */
UZVMaterialSet* FindSceneMaterialsShowing(const UZVSceneSubsystem& Scene, const std::vector<UMaterialInterface*>& Materials)
{
    if (Materials.empty())
    {
        return nullptr;
    }
    for (UZVSceneObject* Candidate : Scene.GetAllObjects())
    {
        const auto* MeshObject = Cast<UDynamicMeshSO>(Candidate);
        if (!MeshObject || !MeshObject->GetMaterialSet() || MeshObject->GetMaterials().size() != Materials.size())
        {
            continue;
        }
        if (std::equal(Materials.begin(), Materials.end(), MeshObject->GetMaterials().begin(),
                       [](UMaterialInterface* A, const TObjectPtr<UMaterialInterface>& B) { return A == B.Get(); }))
        {
            return MeshObject->GetMaterialSet();
        }
    }
    return nullptr;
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
    UZVMaterialSet* SourceMaterials = FindSceneMaterialsShowing(*Scene, CreateMeshParams.Materials);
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
