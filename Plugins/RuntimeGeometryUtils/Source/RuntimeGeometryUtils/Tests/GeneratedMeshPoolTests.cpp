// The generated-mesh pool: reuse, the safety threshold, and that no mesh is handed out twice at once.
#include "GeneratedMeshPool.h"

#include "UObject/GarbageCollectionRequest.h"
#include "UObject/Package.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
UGeneratedMeshPool* MakePool() { return NewObject<UGeneratedMeshPool>(GetTransientPackage()); }

// The sphere appended below gives the mesh contents to lose, so the zero triangle count after the
// second request shows that the pool emptied it.
TEST(GeneratedMeshPool, AReturnedMeshComesBackEmptyAndOnlyOnce)
{
    UGeneratedMeshPool* Pool = MakePool();
    UGeneratedMesh* Mesh = Pool->RequestMesh();
    ASSERT_NE(Mesh, nullptr);
    EXPECT_EQ(Pool->GetAllCreatedMeshes().size(), 1u);
    Mesh->AppendSphere(10.0f, 8, 8);
    Pool->ReturnMesh(Mesh);
    // A repeated return and a null one must both leave the cache as it is: three calls, one cached
    // mesh.
    Pool->ReturnMesh(Mesh);
    Pool->ReturnMesh(nullptr);
    EXPECT_EQ(Pool->GetCachedMeshes().size(), 1u);
    EXPECT_EQ(Pool->RequestMesh(), Mesh);
    EXPECT_EQ(Mesh->GetMesh().TriangleCount(), 0);
    EXPECT_NE(Pool->RequestMesh(), Mesh) << "the only cached mesh is out";
}

TEST(GeneratedMeshPool, ReturnAllCachesEveryCreatedMeshOnceInCreationOrder)
{
    UGeneratedMeshPool* Pool = MakePool();
    UGeneratedMesh* First = Pool->RequestMesh();
    UGeneratedMesh* Second = Pool->RequestMesh();
    UGeneratedMesh* Third = Pool->RequestMesh();
    Pool->ReturnMesh(Second);  // cached before: still cached once afterwards
    UGeneratedMesh* Stranger = NewObject<UGeneratedMesh>(GetTransientPackage());
    Pool->ReturnMesh(Stranger);
    Third->AppendSphere(5.0f, 4, 4);

    Pool->ReturnAllMeshes();
    ASSERT_EQ(Pool->GetCachedMeshes().size(), 3u);
    EXPECT_EQ(Pool->GetCachedMeshes()[0].Get(), First);
    EXPECT_EQ(Third->GetMesh().TriangleCount(), 0);
    std::set<UGeneratedMesh*> HandedOut;
    // Three meshes are cached, so the first three requests drain the cache and the fourth has to
    // make a new one. insert().second is false for a pointer already in the set, which is how a
    // mesh handed out twice would show.
    for (int32 Request = 0; Request < 4; ++Request)
        EXPECT_TRUE(HandedOut.insert(Pool->RequestMesh()).second) << "request " << Request;
    EXPECT_EQ(HandedOut.count(Stranger), 0u) << "a mesh the pool did not make is not handed out";
}

TEST(GeneratedMeshPool, PassingTheThresholdForgetsEveryMeshAndAsksForOneCollection)
{
    UGeneratedMeshPool* Pool = MakePool();
    // Clears any request left over from earlier, so the EXPECT_FALSE below speaks only of the
    // loop.
    ConsumeGarbageCollectionRequest();
    // None of these meshes is returned, so every request makes a new one and the count reaches the
    // threshold exactly without passing it.
    for (int32 Index = 0; Index < Pool->GetMeshCountSafetyThreshold(); ++Index)
        Pool->RequestMesh();
    EXPECT_FALSE(ConsumeGarbageCollectionRequest());
    UGeneratedMesh* Latest = Pool->RequestMesh();
    // The list holds 1 mesh rather than threshold + 1, because the older ones are dropped and only
    // the newest is kept.
    ASSERT_EQ(Pool->GetAllCreatedMeshes().size(), 1u);
    EXPECT_EQ(Pool->GetAllCreatedMeshes()[0].Get(), Latest);
    EXPECT_TRUE(ConsumeGarbageCollectionRequest());

    Pool->FreeAllMeshes();
    EXPECT_TRUE(Pool->GetAllCreatedMeshes().empty());
    EXPECT_NE(Pool->RequestMesh(), Latest);
}
}
