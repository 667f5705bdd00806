#include "RuntimeToolsFramework/RuntimeModelingObjectsCreationAPI.h"

#include "MeshScene/DynamicMeshSO.h"
#include "MeshScene/ZVSceneSubsystem.h"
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
}

FCreateMeshObjectResult URuntimeModelingObjectsCreationAPI::CreateMeshObject(const FCreateMeshObjectParams& CreateMeshParams)
{
    UZVSceneSubsystem* Scene = UZVSceneSubsystem::GetInstance();
    if (!Scene)
    {
        return FCreateMeshObjectResult{ECreateModelingObjectResult::Failed_Unknown};
    }
    UDynamicMeshSO* Object = Scene->CreateDynamicMeshSO(
        [&CreateMeshParams](UDynamicMeshSO* New) { InitializeFromParams(New, CreateMeshParams); }, -1, true);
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
