/*
 * Passes requests for new modeling objects to the creation API registered in the tool manager's
 * context store. The free functions at the end find that API and report Failed_NoAPIFound when
 * there is none. Otherwise they call its moving or its copying overload, depending on
 * HasMoveVariants. The class's own methods create nothing: the const overloads report
 * Failed_Unknown, and the rvalue ones forward to them.
 */
#include "ModelingObjectsCreationAPI.h"

#include "ContextObjectStore.h"
#include "InteractiveToolManager.h"
#include "UObject/Reflection.h"

BEGIN_OBJECT_CLASS(UModelingObjectsCreationAPI, "ModelingComponents")
    CLASS_FLAGS(CLASS_Transient)
END_OBJECT_CLASS()

void FCreateMeshObjectParams::SetMesh(FMeshDescription&& Description)
{
    // MeshType records which of the two mesh members counts. The other one is not cleared and may
    // still hold a mesh from an earlier SetMesh, so readers must check the type first.
    MeshDescription = std::move(Description);
    MeshType = ECreateMeshObjectSourceMeshType::MeshDescription;
}

// Copies the whole mesh and leaves the caller's intact; the rvalue overload below avoids that cost
// for a mesh no longer needed.
void FCreateMeshObjectParams::SetMesh(const UE::Geometry::FDynamicMesh3& Mesh)
{
    DynamicMesh = Mesh;
    MeshType = ECreateMeshObjectSourceMeshType::DynamicMesh;
}

void FCreateMeshObjectParams::SetMesh(UE::Geometry::FDynamicMesh3&& Mesh)
{
    DynamicMesh = std::move(Mesh);
    MeshType = ECreateMeshObjectSourceMeshType::DynamicMesh;
}

// Reports failure instead of asserting, so callers have to check the result code before using
// anything in the result.
FCreateMeshObjectResult UModelingObjectsCreationAPI::CreateMeshObject(const FCreateMeshObjectParams&)
{
    return FCreateMeshObjectResult{ECreateModelingObjectResult::Failed_Unknown};
}

FCreateTextureObjectResult UModelingObjectsCreationAPI::CreateTextureObject(const FCreateTextureObjectParams&)
{
    return FCreateTextureObjectResult{ECreateModelingObjectResult::Failed_Unknown};
}

FCreateMaterialObjectResult UModelingObjectsCreationAPI::CreateMaterialObject(const FCreateMaterialObjectParams&)
{
    return FCreateMaterialObjectResult{ECreateModelingObjectResult::Failed_Unknown};
}

FCreateActorResult UModelingObjectsCreationAPI::CreateNewActor(const FCreateActorParams&)
{
    return FCreateActorResult{ECreateModelingObjectResult::Failed_Unknown};
}

FCreateComponentResult UModelingObjectsCreationAPI::CreateNewComponentOnActor(const FCreateComponentParams&)
{
    return FCreateComponentResult{ECreateModelingObjectResult::Failed_Unknown};
}

// Serves an API that has only the const version. The cast selects that overload, so this neither
// calls itself nor moves anything out of the parameters.
FCreateMeshObjectResult UModelingObjectsCreationAPI::CreateMeshObject(FCreateMeshObjectParams&& CreateMeshParams)
{
    return CreateMeshObject(static_cast<const FCreateMeshObjectParams&>(CreateMeshParams));
}

FCreateTextureObjectResult UModelingObjectsCreationAPI::CreateTextureObject(FCreateTextureObjectParams&& CreateTexParams)
{
    return CreateTextureObject(static_cast<const FCreateTextureObjectParams&>(CreateTexParams));
}

namespace
{
// A missing manager, a missing store and an unregistered API all give null, so callers cannot tell
// these cases apart.
UModelingObjectsCreationAPI* FindCreationAPI(UInteractiveToolManager* ToolManager)
{
    UContextObjectStore* Store = ToolManager ? ToolManager->GetContextObjectStore() : nullptr;
    return Store ? Store->FindContext<UModelingObjectsCreationAPI>() : nullptr;
}
}

FCreateMeshObjectResult UE::Modeling::CreateMeshObject(UInteractiveToolManager* ToolManager, FCreateMeshObjectParams&& CreateMeshParams)
{
    UModelingObjectsCreationAPI* API = FindCreationAPI(ToolManager);
    if (!API)
    {
        return FCreateMeshObjectResult{ECreateModelingObjectResult::Failed_NoAPIFound};
    }
    // The parameters are moved from only if the API declares move variants. As the caller cannot
    // know which branch runs, it should treat them as used up after the call.
    return API->HasMoveVariants() ? API->CreateMeshObject(std::move(CreateMeshParams))
                                  : API->CreateMeshObject(static_cast<const FCreateMeshObjectParams&>(CreateMeshParams));
}

FCreateTextureObjectResult UE::Modeling::CreateTextureObject(UInteractiveToolManager* ToolManager, FCreateTextureObjectParams&& CreateTexParams)
{
    UModelingObjectsCreationAPI* API = FindCreationAPI(ToolManager);
    if (!API)
    {
        return FCreateTextureObjectResult{ECreateModelingObjectResult::Failed_NoAPIFound};
    }
    // Same choice as for meshes: the const branch leaves the texture parameters untouched.
    return API->HasMoveVariants() ? API->CreateTextureObject(std::move(CreateTexParams))
                                  : API->CreateTextureObject(static_cast<const FCreateTextureObjectParams&>(CreateTexParams));
}
