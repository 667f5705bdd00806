// Tool targets over scene objects' mesh components and the object-creation interface, through the
// tools context that start-up builds.

#include "ToolsFrameworkFixture.h"

#include "RuntimeToolsFramework/RuntimeDynamicMeshComponentToolTarget.h"

#include "Changes/MeshReplacementChange.h"
#include "ContextObjectStore.h"
#include "MeshScene/SceneHistoryManager.h"
#include "ModelingObjectsCreationAPI.h"

namespace
{
using UE::Geometry::FDynamicMesh3;

// Counts the triangles in the object's own mesh, not the component's. The result stays -1 if the
// callback never runs, so an object without a mesh cannot pass for one with an empty mesh.
int32 TriangleCountOf(const UDynamicMeshSO* Object)
{
    int32 Count = -1;
    Object->ProcessMesh([&](const FDynamicMesh3& Mesh) { Count = Mesh.TriangleCount(); });
    return Count;
}

class FToolTargetFixture : public FToolsFrameworkFixture
{
protected:
    // Asks for a target that can commit dynamic meshes, provide a mesh description and provide
    // materials, all at once. Null means that the manager refused the source or that it built a
    // target of another class, since the cast gives null then.
    URuntimeDynamicMeshComponentToolTarget* BuildTarget(UObject* Source)
    {
        const FToolTargetTypeRequirements Requirements{UDynamicMeshCommitter::StaticClass(), UMeshDescriptionProvider::StaticClass(),
                                                       UMaterialProvider::StaticClass()};
        UToolTargetManager* Manager = Tools->ToolsContext->TargetManager;
        if (!Manager->CanBuildTarget(Source, Requirements))
        {
            return nullptr;
        }
        return Cast<URuntimeDynamicMeshComponentToolTarget>(Manager->BuildTarget(Source, Requirements));
    }
    // Needs at least one transaction, because back() on an empty list is undefined; the tests call
    // it after a step was recorded.
    FString LastDescription() const { return History()->GetTransactions().back().Description.ToString(); }
};
}

TEST_F(FToolTargetFixture, ACommittedMeshIsOneUpdateMeshStepThatUndoesAndRedoesExactly)
{
    UDynamicMeshSO* Object = AddSquare(FVector(0, 0, 0));
    URuntimeDynamicMeshComponentToolTarget* Target = BuildTarget(Object->GetMeshComponent());
    ASSERT_NE(Target, nullptr);
    EXPECT_TRUE(Target->IsValid());
    FDynamicMesh3 Edited = Target->GetDynamicMesh();
    ASSERT_EQ(Edited.TriangleCount(), 2);
    // Edited is a copy, so the object keeps both triangles until the commit.
    Edited.RemoveTriangle(1);

    const int32 Before = NumTransactions();
    Target->CommitDynamicMesh(Edited);
    ASSERT_EQ(NumTransactions(), Before + 1);
    EXPECT_EQ(LastDescription(), "Update Mesh");
    EXPECT_EQ(TriangleCountOf(Object), 1);
    // The object and its component each hold a mesh, and a commit has to update both; the undo is
    // checked on both as well.
    EXPECT_EQ(Object->GetDynamicMeshComponent()->GetMesh()->TriangleCount(), 1);
    // Rays follow the object's own copy of the mesh: the removed half is no longer hit.
    FZVHitResult Hit;
    // The two rays differ only in where they pass: at y = 25, z = -25 through the triangle that
    // stays, and at y = -25, z = 25 through the one removed.
    EXPECT_TRUE(Object->IntersectRay(FRay(FVector(-100, 25, -25), FVector(1, 0, 0)), Hit));
    EXPECT_FALSE(Object->IntersectRay(FRay(FVector(-100, -25, 25), FVector(1, 0, 0)), Hit));

    History()->Undo();
    EXPECT_EQ(TriangleCountOf(Object), 2);
    EXPECT_EQ(Object->GetDynamicMeshComponent()->GetMesh()->TriangleCount(), 2);
    History()->Redo();
    EXPECT_EQ(TriangleCountOf(Object), 1);
}

TEST_F(FToolTargetFixture, DescriptionCommitsChainAndAreAllNamedUpdateMesh)
{
    UDynamicMeshSO* Object = AddSquare(FVector(0, 0, 0));
    URuntimeDynamicMeshComponentToolTarget* Target = BuildTarget(Object->GetMeshComponent());
    ASSERT_NE(Target, nullptr);
    ASSERT_EQ(Target->GetMeshDescription()->NumTriangles(), 2);
    // Removes one triangle from whatever description the commit hands in, so two commits take the
    // square from 2 to 1 to 0. A third would call pop_back on an empty list.
    const auto DropLastTriangle = [](const IMeshDescriptionCommitter::FCommitterParams& Params) {
        Params.MeshDescriptionOut->Triangles.pop_back();
    };
    const int32 Before = NumTransactions();
    Target->CommitMeshDescription(DropLastTriangle);
    EXPECT_EQ(TriangleCountOf(Object), 1);
    // The second edit starts from the first one's result, not from a stale cached description.
    Target->CommitMeshDescription(DropLastTriangle);
    EXPECT_EQ(TriangleCountOf(Object), 0);
    ASSERT_EQ(NumTransactions(), Before + 2);
    EXPECT_EQ(LastDescription(), "Update Mesh");
    // One undo for each commit, back from 0 over 1 to 2 triangles.
    History()->Undo();
    History()->Undo();
    EXPECT_EQ(TriangleCountOf(Object), 2);

    // Whatever a tool calls its change, the history names it the same way.
    Target->CommitDynamicMeshChange(std::make_unique<FMeshReplacementChange>(), FText::FromString("Tool Specific"));
    // The change just committed is empty, as only the name it is filed under matters here.
    EXPECT_EQ(LastDescription(), "Update Mesh");
}

TEST_F(FToolTargetFixture, MaterialSetsReadAndCommitSlotBySlot)
{
    UDynamicMeshSO* Object = AddSquare(FVector(0, 0, 0));
    UDynamicMeshComponent* Component = Object->GetDynamicMeshComponent();
    UMaterialInterface* Kept = NewObject<UMaterialInterface>(GetTransientPackage());
    UMaterialInterface* Replacement = NewObject<UMaterialInterface>(GetTransientPackage());
    // The null in the first slot must survive the read as a slot of its own, or Kept would move to
    // index 0.
    Component->ConfigureMaterialSet({nullptr, Kept});
    URuntimeDynamicMeshComponentToolTarget* Target = BuildTarget(Component);
    ASSERT_NE(Target, nullptr);

    FComponentMaterialSet Set;
    // Starts with more slots than the component has, so the read must cut the set down to two and
    // not just overwrite the front.
    Set.Materials.resize(5);
    Target->GetMaterialSet(Set);
    EXPECT_EQ(Set.Materials, (std::vector<UMaterialInterface*>{nullptr, Kept}));
    // A shorter set leaves the slots past its end as they were.
    EXPECT_TRUE(Target->CommitMaterialSetUpdate(FComponentMaterialSet{{Replacement}}, false));
    EXPECT_EQ(Target->GetMaterial(0), Replacement);
    EXPECT_EQ(Target->GetMaterial(1), Kept);
    EXPECT_EQ(Target->GetNumMaterials(), 2);
}

TEST_F(FToolTargetFixture, OnlyLiveDynamicMeshComponentsBecomeTargets)
{
    UDynamicMeshSO* Object = AddSquare(FVector(0, 0, 0));
    EXPECT_EQ(BuildTarget(NewObject<UPrimitiveComponent>(GetTransientPackage())), nullptr);
    // The actor is refused although its mesh component would be accepted: a target is built from
    // the component itself.
    EXPECT_EQ(BuildTarget(Object->GetActor()), nullptr);
    URuntimeDynamicMeshComponentToolTarget* Target = BuildTarget(Object->GetMeshComponent());
    ASSERT_NE(Target, nullptr);

    // Target still exists as an object after this, but the component it stands for is gone, which
    // is what IsValid has to notice.
    Object->GetActor()->Destroy();
    EXPECT_FALSE(Target->IsValid());
    const int32 Before = NumTransactions();
    // A commit to a target that is no longer valid has to return without recording a step, or undo
    // would have an entry with nothing behind it.
    Target->CommitMeshDescription([](const IMeshDescriptionCommitter::FCommitterParams& Params) { Params.MeshDescriptionOut->Empty(); });
    EXPECT_EQ(NumTransactions(), Before);
}

TEST_F(FToolTargetFixture, CreatedMeshesBecomeUndoableSceneObjects)
{
    FDynamicMesh3 Mesh;
    Mesh.AppendVertex(FVector(0, 0, 0));
    Mesh.AppendVertex(FVector(0, 10, 0));
    Mesh.AppendVertex(FVector(0, 0, 10));
    Mesh.AppendTriangle(0, 1, 2);
    FMeshDescription Description;
    // Both cases build from the same single triangle, so the checks in the loop hold for either
    // kind of input.
    FDynamicMeshToMeshDescription().Convert(Mesh, Description);

    struct FCase { const char* Name; bool bFromDescription; };
    for (const FCase& Case : {FCase{"FromDynamicMesh", false}, FCase{"FromDescription", true}})
    {
        SCOPED_TRACE(Case.Name);
        FCreateMeshObjectParams Params;
        Params.TargetWorld = App->GetWorld();
        Params.Transform = FTransform(FVector(10, 20, 30));
        Params.BaseName = Case.Name;
        if (Case.bFromDescription)
        {
            Params.SetMesh(FMeshDescription(Description));
        }
        else
        {
            Params.SetMesh(Mesh);
        }
        const int32 NumObjects = Scene->GetNumObjects();
        // Params is moved from here and must not be read again, so the checks below use Case and
        // literal values.
        const FCreateMeshObjectResult Result = UE::Modeling::CreateMeshObject(Tools->GetToolManager(), std::move(Params));
        ASSERT_TRUE(Result.IsOK());
        ASSERT_EQ(Scene->GetNumObjects(), NumObjects + 1);
        // The result names the actor and component only; the scene object behind them is looked up
        // through the actor.
        auto* Created = Cast<UDynamicMeshSO>(Scene->FindSceneObjectByActor(Result.NewActor));
        ASSERT_NE(Created, nullptr);
        EXPECT_EQ(Result.NewComponent, Created->GetMeshComponent());
        EXPECT_EQ(Result.NewAsset, nullptr);
        EXPECT_EQ(Created->GetName().BaseName, Case.Name);
        EXPECT_EQ(Created->GetTransform().GetTranslation(), FVector(10, 20, 30));
        EXPECT_EQ(TriangleCountOf(Created), 1);
        // No materials were given in Params, so the object gets one slot with the scene's standard
        // material.
        EXPECT_EQ(Created->GetMaterials(), (std::vector<TObjectPtr<UMaterialInterface>>{Scene->StandardMeshMaterial.Get()}));
        EXPECT_EQ(LastDescription(), "Add SceneObject");

        // Undo takes the object out of the scene but does not end its life: the same pointer must
        // be found again after the redo, so later steps that refer to it still fit.
        History()->Undo();
        EXPECT_FALSE(Scene->ContainsObject(Created));
        History()->Redo();
        EXPECT_TRUE(Scene->ContainsObject(Created));
    }
}

TEST_F(FToolTargetFixture, TexturesCannotBeCreatedAndAMissingInterfaceIsReported)
{
    UInteractiveToolManager* Manager = Tools->GetToolManager();
    // The parameters carry no texture.
    EXPECT_EQ(UE::Modeling::CreateTextureObject(Manager, FCreateTextureObjectParams()).ResultCode,
              ECreateModelingObjectResult::Failed_InvalidTexture);
    auto* API = Manager->GetContextObjectStore()->FindContext<UModelingObjectsCreationAPI>();
    ASSERT_NE(API, nullptr);
    // Asks the interface directly, not through the UE::Modeling helper used for meshes and
    // textures.
    EXPECT_EQ(API->CreateMaterialObject(FCreateMaterialObjectParams()).ResultCode, ECreateModelingObjectResult::Failed_Unknown);

    // Has to come last, since the calls above need the interface in the store. The failure below
    // then comes from the lookup and not from the empty parameters.
    Manager->GetContextObjectStore()->RemoveContextObjectsOfType<UModelingObjectsCreationAPI>();
    EXPECT_EQ(UE::Modeling::CreateMeshObject(Manager, FCreateMeshObjectParams()).ResultCode,
              ECreateModelingObjectResult::Failed_NoAPIFound);
}
