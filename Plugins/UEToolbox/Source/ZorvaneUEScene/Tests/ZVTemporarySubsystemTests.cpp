// The pool of one-frame scratch meshes.

#include "ZorvaneUESceneTestEngine.h"
#include "ZVTemporarySubsystem.h"

using namespace ZorvaneUESceneTest;

namespace
{
// These texts are searched for in the captured warnings with case-sensitive matching, so a changed
// message has to be changed here too, or the counts drop to 0.
constexpr const char* NotCreatedWarning = "[ZVTemporarySubsystem::ReturnMesh] Returned Mesh was not created by TemporarySubsystem...ignoring";
constexpr const char* AlreadyAvailableWarning =
    "[ZVTemporarySubsystem::ReturnMesh] Returned Mesh was already marked as Available...possibly mismatched request/return";
constexpr const char* LeakWarning =
    "[ZVTemporarySubsystem] Over 4096 meshes have been allocated, there is probably a leak. Releasing references and garbage-collecting...";

class ZVTemporarySubsystemTest : public FEngineTest
{
protected:
    void SetUp() override
    {
        FEngineTest::SetUp();
        Pool = Subsystem<UZVTemporarySubsystem>();
        ASSERT_NE(Pool, nullptr);
    }

    static void AddTriangle(UDynamicMesh* Mesh)
    {
        Mesh->EditMesh([](UE::Geometry::FDynamicMesh3& Edit) {
            Edit.AppendVertex(FVector3d(0, 0, 0));
            Edit.AppendVertex(FVector3d(1, 0, 0));
            Edit.AppendVertex(FVector3d(0, 1, 0));
            // The indices 0, 1 and 2 are those of the three vertices just appended, which holds
            // only for a mesh that was empty before.
            Edit.AppendTriangle(0, 1, 2);
        });
    }

    UZVTemporarySubsystem* Pool = nullptr;
    // A member, so it listens from the construction of the fixture until after TearDown and also
    // catches warnings written while the engine starts or stops.
    FCapturedLog Log;
};

TEST_F(ZVTemporarySubsystemTest, RequestedMeshesComeBackEmptyAtTheNextTickLastRecycledFirst)
{
    UDynamicMesh* First = Pool->RequestOneFrameMesh();
    UDynamicMesh* Second = Pool->RequestOneFrameMesh();
    ASSERT_NE(First, Second);
    EXPECT_EQ(First->GetOuter(), Pool);
    AddTriangle(First);
    AddTriangle(Second);
    EXPECT_EQ(Pool->GetNumTrackedMeshes(), 2);

    Tick();
    EXPECT_EQ(Pool->GetNumPendingMeshes(), 0);
    EXPECT_EQ(Pool->GetNumAvailableMeshes(), 2);
    EXPECT_TRUE(First->IsEmpty());
    EXPECT_TRUE(Second->IsEmpty());
    // The mesh requested last is handed out first, and the tracked count stays at 2 because a
    // recycled mesh is reused before a new one is created.
    EXPECT_EQ(Pool->RequestOneFrameMesh(), Second);
    EXPECT_EQ(Pool->GetNumTrackedMeshes(), 2);
}

TEST_F(ZVTemporarySubsystemTest, AMeshReturnedEarlyIsHandedOutAgainWithItsContent)
{
    UDynamicMesh* Mesh = Pool->RequestOneFrameMesh();
    AddTriangle(Mesh);
    // No tick happens between return and request. Emptying belongs to the recycling at the tick,
    // so a mesh returned by hand keeps its triangle and the next user must not expect an empty
    // one.
    Pool->ReturnMesh(Mesh);
    EXPECT_EQ(Pool->GetNumPendingMeshes(), 0);
    EXPECT_EQ(Pool->GetNumAvailableMeshes(), 1);
    UDynamicMesh* Again = Pool->RequestOneFrameMesh();
    EXPECT_EQ(Again, Mesh);
    EXPECT_EQ(Again->GetTriangleCount(), 1);
    EXPECT_TRUE(Log.Warnings.empty());
}

TEST_F(ZVTemporarySubsystemTest, MismatchedReturnsWarnAndChangeNothing)
{
    UDynamicMesh* Mesh = Pool->RequestOneFrameMesh();
    Pool->ReturnMesh(Mesh);
    // The second return of the same mesh only warns. Were it listed twice, two later requests
    // would get the same mesh.
    Pool->ReturnMesh(Mesh);
    EXPECT_EQ(Log.Count(AlreadyAvailableWarning), 1);
    EXPECT_EQ(Pool->GetNumAvailableMeshes(), 1);

    UDynamicMesh* Foreign = NewObject<UDynamicMesh>();
    // A mesh the pool did not create is neither listed as available nor tracked, so both counts
    // stay at 1.
    Pool->ReturnMesh(Foreign);
    EXPECT_EQ(Log.Count(NotCreatedWarning), 1);
    EXPECT_EQ(Pool->GetNumAvailableMeshes(), 1);
    EXPECT_EQ(Pool->GetNumTrackedMeshes(), 1);
    Foreign->MarkAsGarbage();
}

TEST_F(ZVTemporarySubsystemTest, WithoutTicksTheEleventhFrameEndRecycles)
{
    UDynamicMesh* Mesh = Pool->RequestOneFrameMesh();
    AddTriangle(Mesh);
    // Only frame ends are broadcast and no object is ticked. Ten of them leave the mesh pending
    // with its triangle; the eleventh recycles it as a tick would.
    for (int Frame = 0; Frame < 10; ++Frame)
    {
        EndFrame();
    }
    EXPECT_EQ(Pool->GetNumPendingMeshes(), 1);
    EXPECT_FALSE(Mesh->IsEmpty());
    EndFrame();
    EXPECT_EQ(Pool->GetNumPendingMeshes(), 0);
    EXPECT_TRUE(Mesh->IsEmpty());
}

TEST_F(ZVTemporarySubsystemTest, TooManyMeshesAreTakenAsALeakAndForgotten)
{
    TObjectPtr<UDynamicMesh> Held;
    TWeakObjectPtr<UDynamicMesh> Unheld;
    // The bound is inclusive, so the loop requests one mesh more than the limit: indices 0 to 4096
    // make 4097 meshes.
    for (int32 Index = 0; Index <= UZVTemporarySubsystem::MaxTrackedMeshes; ++Index)
    {
        UDynamicMesh* Mesh = Pool->RequestOneFrameMesh();
        if (Index == 0)
        {
            // One mesh is kept through an object pointer and another only watched weakly, to tell
            // apart what the collection may and may not take.
            Held = Mesh;
        }
        if (Index == 1)
        {
            Unheld = Mesh;
        }
    }
    EXPECT_EQ(Pool->GetNumTrackedMeshes(), 4097);
    EXPECT_EQ(Log.Count(LeakWarning), 0);

    // The limit is checked at the tick and not on request, which is why 4097 meshes raised no
    // warning until here.
    Tick();
    EXPECT_EQ(Log.Count(LeakWarning), 1);
    EXPECT_EQ(Pool->GetNumTrackedMeshes(), 0);
    EXPECT_EQ(Pool->GetNumAvailableMeshes(), 0);
    EXPECT_FALSE(Unheld.IsValid());  // collected
    ASSERT_TRUE(IsValid(Held.Get()));  // still referenced by its caller

    // The pool has dropped its record of the mesh, so returning it now is handled like returning a
    // foreign one: a warning, and no later request gets it.
    Pool->ReturnMesh(Held);
    EXPECT_EQ(Log.Count(NotCreatedWarning), 1);
    EXPECT_NE(Pool->RequestOneFrameMesh(), Held.Get());
}
}
