/*
 * Checks single mesh objects of a scene: placement and bounds, ray hits, material slots, triangle
 * selection and the display of open edges. The tests take a fresh object from the shared fixture,
 * change it through its own methods, its component or the scene's selection, and then read the
 * result from the object and the component, which must agree. Selection edits are bracketed by a
 * begin and an end call, and the end call hands back a change whose Revert and Apply are tested as
 * well. Mesh edits must also reach what is derived from the mesh, namely the edge lines and the
 * ray tree.
 */
#include "SceneTestFixture.h"

#include "MeshScene/SceneObjectChanges.h"
#include "Drawing/MeshWireframeComponent.h"

#include "Materials/MaterialRegistry.h"

#include <vector>

using SceneObjectTest = FSceneTestFixture;

TEST_F(SceneObjectTest, TransformMovesTheActorAndTheBounds)
{
    UDynamicMeshSO* Object = AddMesh(MakeGridPlane(2, 20));
    const FTransform Moved(FRotator(0, 90, 0), FVector(10, 20, 30), FVector(2, 2, 2));
    Object->SetTransform(Moved);
    EXPECT_TRUE(Object->GetTransform().Equals(Moved, 1e-9));
    const FBox Bounds = Object->GetBounds();
    ASSERT_TRUE(Bounds.IsValid);
    EXPECT_NEAR(Bounds.GetCenter().X, 10, 1e-6);
    // The plane stands in Y and Z, and the yaw of 90 degrees turns its Y side onto X. An extent is
    // half a side, hence 20 * 2 / 2 = 20.
    EXPECT_NEAR(Bounds.GetExtent().X, 20, 1e-6) << "the plane's 20-unit side, scaled by 2, now lies along X";
}

TEST_F(SceneObjectTest, RayHitsReportTriangleWorldPointNormalAndRespectTheLimit)
{
    UDynamicMeshSO* Object = AddMesh(MakeGridPlane(3, 90), FTransform(FVector(40, 0, 0)));
    struct FCase
    {
        FVector Origin;
        FVector Direction;
        double MaxDistance;
        bool bHit;
    };
    // The plane stands at x = 40 and spans -45 to 45 in Y and Z, so a ray at y = 80 passes it
    // while one at y = z = 1 meets the middle cell. A MaxDistance of 0 means no limit, not a limit
    // of zero length.
    const FCase Cases[] = {
        {FVector(0, 1, 1), FVector(1, 0, 0), 0.0, true},    // no limit
        {FVector(0, 1, 1), FVector(1, 0, 0), 50.0, true},   // within
        {FVector(0, 1, 1), FVector(1, 0, 0), 39.0, false},  // beyond the limit
        {FVector(0, 80, 1), FVector(1, 0, 0), 0.0, false},  // passes beside the plane
        {FVector(0, 1, 1), FVector(-1, 0, 0), 0.0, false},  // points away
    };
    for (const FCase& Case : Cases)
    {
        FZVHitResult Hit;
        const FRay Ray(Case.Origin, Case.Direction);
        ASSERT_EQ(Object->IntersectRay(Ray, Hit, Case.MaxDistance), Case.bHit) << Case.Origin.ToString();
        if (Case.bHit)
        {
            EXPECT_TRUE(Hit.bIsHit);
            EXPECT_GE(Hit.HitElementID, 0);
            EXPECT_NEAR(Hit.HitDistance, 40.0, 1e-6);
            EXPECT_NEAR(Hit.HitPoint.X, 40.0, 1e-6);
            // Only the axis of the normal matters here. Its sign depends on the winding of the
            // triangle, so the absolute value is compared.
            EXPECT_NEAR(FMath::Abs(Hit.HitNormal.X), 1.0, 1e-6);
            EXPECT_NEAR(Hit.HitBaryCoords.X + Hit.HitBaryCoords.Y + Hit.HitBaryCoords.Z, 1.0, 1e-6);
        }
    }
}

TEST_F(SceneObjectTest, MaterialsFillTheComponentSlotsWithDefaultsBeyondTheList)
{
    UDynamicMeshSO* Object = AddPlane();
    UDynamicMeshComponent* Component = Object->GetDynamicMeshComponent();
    EXPECT_EQ(Component->GetMaterial(0), Scene->StandardMeshMaterial.Get()) << "new objects get the standard material";

    UMaterialInterface* Red = UMaterialInstanceDynamic::Create(Scene->StandardMeshMaterial.Get(), Scene.Get());
    // Slot 1 is touched first so that the component has a slot beyond the one-entry list that
    // SetAllMaterials installs. That slot must fall back to the default surface material and not
    // repeat Red.
    Component->SetMaterial(1, nullptr);
    Object->SetAllMaterials(Red);
    ASSERT_EQ(Object->GetMaterials().size(), 1u);
    EXPECT_EQ(Component->GetMaterial(0), Red);
    EXPECT_EQ(Component->GetMaterial(1), FMaterialRegistry::Get().GetDefaultSurfaceMaterial());

    UZVMaterialSet* EmptySet = NewObject<UZVMaterialSet>(Scene.Get());
    Object->SetMaterialSet(EmptySet);
    EXPECT_TRUE(Object->GetMaterials().empty());
    // With an empty set even slot 0 lies beyond the list. It gets the registry's default, not the
    // scene's standard material that the object started with.
    EXPECT_EQ(Component->GetMaterial(0), FMaterialRegistry::Get().GetDefaultSurfaceMaterial());
}

TEST_F(SceneObjectTest, PopOverrideRestoresTheOverrideBeforeThePush)
{
    UDynamicMeshSO* Object = AddPlane();
    UDynamicMeshComponent* Component = Object->GetDynamicMeshComponent();
    Object->PushOverrideMaterial(Scene->SectionPlaneMaterial.Get());
    EXPECT_EQ(Component->GetOverrideRenderMaterial(0), Scene->SectionPlaneMaterial.Get());
    Object->PopOverrideMaterial();
    EXPECT_EQ(Component->GetOverrideRenderMaterial(0), nullptr);

    // Highlighting uses the same override as the push. The pop therefore has to bring the
    // highlight back; clearing the override would satisfy the first half of this test but fail
    // here.
    Object->SetToHighlightMaterial(Scene->SelectedMaterial.Get());
    Object->PushOverrideMaterial(Scene->SectionPlaneMaterial.Get());
    Object->PopOverrideMaterial();
    EXPECT_EQ(Component->GetOverrideRenderMaterial(0), Scene->SelectedMaterial.Get());
}

TEST_F(SceneObjectTest, TriangleSelectionSkipsInvalidIDsAndItsChangesUndo)
{
    UDynamicMeshSO* Object = AddPlane();  // 18 triangles
    for (int32 t = 0; t < 18; ++t)
    {
        ASSERT_FALSE(Object->IsTriangleSelected(t));
    }
    Object->BeginElementSelectionChange();
    // The plane's IDs run from 0 to 17, so 1000 and -3 name no triangle and are skipped without
    // spoiling the valid 7. The last argument false adds to the selection, true removes from it.
    Object->ModifyTriangleSelectionFromList({7, 1000, -3}, false);
    std::unique_ptr<FDynamicMeshSOSelectionChange> Change = Object->EndElementSelectionChange();
    EXPECT_TRUE(Object->IsTriangleSelected(7));
    EXPECT_FALSE(Object->IsTriangleSelected(8));
    std::vector<int32> Selected;
    ASSERT_TRUE(Object->GetSelectedTriangles(Selected));
    EXPECT_EQ(Selected, (std::vector<int32>{7}));

    Change->Revert(Object);
    EXPECT_FALSE(Object->HasElementSelection());
    Change->Apply(Object);
    EXPECT_TRUE(Object->IsTriangleSelected(7));

    Object->BeginElementSelectionChange();
    std::unique_ptr<FDynamicMeshSOSelectionChange> Unchanged = Object->EndElementSelectionChange();
    // An empty bracket still returns a change, whose two sides are equal, so callers can tell by
    // comparing them that nothing happened.
    EXPECT_EQ(Unchanged->Before, Unchanged->After);
}

TEST_F(SceneObjectTest, TriangleSelectionCountsEachTriangleOnceAndRecordsItInAscendingOrder)
{
    UDynamicMeshSO* Object = AddPlane();  // 18 triangles
    // Builds the expected record the way the object stores it: each triangle ID becomes an element
    // ID whose halves are then swapped. The order of the input is kept, so the lists passed in
    // must already be ascending.
    const auto Record = [](std::vector<int32> Triangles) {
        std::vector<uint64> Identifiers;
        for (int32 TriangleID : Triangles)
            Identifiers.push_back(UDynamicMeshSO::SwapHalves(UDynamicMeshSO::TriangleToElementID(TriangleID)));
        return Identifiers;
    };
    // Five entries, but 3 appears twice: the selection holds the four triangles 3, 9, 12 and 17.
    Object->ModifyTriangleSelectionFromList({12, 3, 9, 3, 17}, false);
    Object->BeginElementSelectionChange();
    Object->ModifyTriangleSelectionFromList({3, 3, 12}, true);
    const std::unique_ptr<FDynamicMeshSOSelectionChange> Removal = Object->EndElementSelectionChange();
    EXPECT_EQ(Removal->Before, Record({3, 9, 12, 17}));
    EXPECT_EQ(Removal->After, Record({9, 17}));

    // A triangle removed twice counts once: removing the rest empties the selection.
    Object->ModifyTriangleSelectionFromList({9, 17}, true);
    EXPECT_FALSE(Object->HasElementSelection());
    // The selection is empty by now, yet the revert must give all four triangles. Adding back just
    // what the removal took away would give 3 and 12 only.
    Removal->Revert(Object);
    std::vector<int32> Selected;
    ASSERT_TRUE(Object->GetSelectedTriangles(Selected));
    EXPECT_EQ(Selected, (std::vector<int32>{3, 9, 12, 17}));
}

TEST_F(SceneObjectTest, SelectingOneMeshEnablesElementSelectionAndDeselectingRecordsItsLoss)
{
    UDynamicMeshSO* A = AddPlane();
    UDynamicMeshSO* B = AddPlane();
    Scene->SetSelection({A});
    ASSERT_EQ(Scene->GetActiveSelectionTarget(), A);
    EXPECT_TRUE(A->IsElementSelectionEnabled());
    EXPECT_EQ(A->GetDynamicMeshComponent()->GetSecondaryRenderMaterial(), Scene->MeshSelectionMaterial.Get());
    A->ModifyTriangleSelectionFromList({2}, false);

    // Moving the selection to B clears A's triangles. That loss is part of the recorded step, so
    // one undo restores both the selected object and its triangle 2.
    Scene->SetSelection({B});
    EXPECT_FALSE(A->HasElementSelection());
    History->Undo();
    EXPECT_EQ(Scene->GetSelection(), (std::vector<UZVSceneObject*>{A}));
    EXPECT_TRUE(A->IsTriangleSelected(2)) << "the cleared triangles come back with the undo";
}

TEST_F(SceneObjectTest, DisablingAnEmptyElementSelectionTurnsTheBuffersOffWithoutAChange)
{
    UDynamicMeshSO* Object = AddPlane();
    Object->EnableElementSelection();
    EXPECT_TRUE(static_cast<bool>(Object->GetDynamicMeshComponent()->GetSecondaryTriangleFilter()));
    // Null means that there was nothing to record, since no triangle was selected. The filter and
    // the enabled flag must be switched off all the same.
    EXPECT_EQ(Object->DisableElementSelection(), nullptr);
    EXPECT_FALSE(static_cast<bool>(Object->GetDynamicMeshComponent()->GetSecondaryTriangleFilter()));
    EXPECT_FALSE(Object->IsElementSelectionEnabled());
}

TEST_F(SceneObjectTest, EdgeDisplayDrawsOnlyTheOpenBordersAndFollowsEdits)
{
    UDynamicMeshSO* Object = AddPlane();
    UMeshWireframeComponent* Wireframe = Object->GetWireframeComponent();
    ASSERT_NE(Wireframe, nullptr);
    EXPECT_EQ(Wireframe->GetAttachParent(), Object->GetDynamicMeshComponent());
    const std::vector<FMeshWireframeLine>& Lines = Wireframe->GetLines();
    EXPECT_EQ(Lines.size(), 12u) << "a 3 x 3 grid has 12 border edges and no others are drawn";
    for (const FMeshWireframeLine& Line : Lines)
    {
        EXPECT_EQ(Line.Type, EMeshWireframeLineType::BoundaryEdge);
        EXPECT_EQ(Line.Color, FColor(15, 15, 200, 255));
        EXPECT_FLOAT_EQ(Line.Thickness, 4.0f);
    }

    Object->EditMesh([](UE::Geometry::FDynamicMesh3& Mesh) { Mesh = MakeGridPlane(1, 10); });
    // A single cell has four sides. Its diagonal is shared by two triangles, so it is not an open
    // border and adds no line.
    EXPECT_EQ(Wireframe->GetLines().size(), 4u) << "an edit redraws the borders";
}

TEST_F(SceneObjectTest, EdgeDisplayBoundsEncloseTheMeshAndAreZeroWhenEmpty)
{
    struct FCase
    {
        const char* Name;
        UE::Geometry::FDynamicMesh3 Mesh;
        FVector Origin;
        FVector Extent;
    };
    // The second plane is flat in X and has a side of 20, so its box is 0 x 10 x 10 in half sizes
    // around x = 100. The radius is the length of that extent, the root of 200 or about 14.14.
    const FCase Cases[] = {
        {"empty", UE::Geometry::FDynamicMesh3(), FVector(0, 0, 0), FVector(0, 0, 0)},
        {"away from the origin", MakeGridPlane(2, 20, 100.0), FVector(100, 0, 0), FVector(0, 10, 10)},
    };
    for (const FCase& Case : Cases)
    {
        UDynamicMeshSO* Object = AddMesh(Case.Mesh);
        const FBoxSphereBounds Bounds = Object->GetWireframeComponent()->CalcBounds(FTransform::Identity);
        EXPECT_EQ(Bounds.Origin, Case.Origin) << Case.Name;
        EXPECT_EQ(Bounds.BoxExtent, Case.Extent) << Case.Name;
        EXPECT_DOUBLE_EQ(Bounds.SphereRadius, Case.Extent.Size()) << Case.Name;
    }

    // The display counts in the actor's bounds: they must stay those of the mesh alone.
    UDynamicMeshSO* Away = AddMesh(MakeGridPlane(2, 20, 100.0), FTransform(FVector(0, 0, 50)));
    // The mesh is offset by 100 in X and the object is raised by 50 in Z, so the half side of 10
    // gives 40 to 60. A stray box at the origin would pull Min.X below 100.
    const FBox ObjectBounds = Away->GetBounds();
    EXPECT_NEAR(ObjectBounds.Min.X, 100.0, 1e-9);
    EXPECT_NEAR(ObjectBounds.Min.Z, 40.0, 1e-9);
    EXPECT_NEAR(ObjectBounds.Max.Z, 60.0, 1e-9);
}

TEST_F(SceneObjectTest, EditsOfTheComponentsMeshReachTheObjectsOwnMesh)
{
    UDynamicMeshSO* Object = AddPlane();
    // This edit goes through the component's mesh object and not through the component or the
    // scene object, so the news has to travel outwards from the innermost holder.
    Object->GetDynamicMeshComponent()->GetDynamicMesh()->EditMesh([](UE::Geometry::FDynamicMesh3& Mesh) {
        Mesh = MakeGridPlane(1, 10, 60.0);
    });
    int32 Triangles = 0;
    Object->ProcessMesh([&](const UE::Geometry::FDynamicMesh3& Mesh) { Triangles = Mesh.TriangleCount(); });
    EXPECT_EQ(Triangles, 2);
    FZVHitResult Hit;
    ASSERT_TRUE(Object->IntersectRay(FRay(FVector(0, 1, 1), FVector(1, 0, 0)), Hit)) << "the ray tree follows";
    // The new plane was placed at x = 60, and the ray starts at x = 0, so a distance of 60 can
    // only come from the edited mesh.
    EXPECT_NEAR(Hit.HitDistance, 60.0, 1e-6);
}
