/*
 * Builds a complete scene for each test and takes it apart again, with helpers that add
 * grid-shaped meshes through the same call that records an object's creation. The pieces refer to
 * each other by raw pointer: transactions to the history, the scene to the transactions, and two
 * global pointers to the scene and the transactions. They are therefore created in that order and
 * released in reverse. The derived fixture adds scripted message boxes and closes the open scene
 * file before the base removes its directory.
 */
#pragma once

// A scene with its world, undo history and transactions interface, set up as start-up wires them, with
// the per-user folders pointed at a fresh temporary directory; and the same scene for file tests, whose
// message boxes are recorded and answered from a script.

#include "MeshScene/DynamicMeshSO.h"
#include "MeshScene/SceneHistoryManager.h"
#include "MeshScene/SceneMessageBox.h"
#include "MeshScene/SceneRepo.h"
#include "MeshScene/ZVSceneSettings.h"
#include "MeshScene/ZVSceneSubsystem.h"
#include "MeshScene/ZVSceneTransactionsAPI.h"

#include "Engine/World.h"
#include "SQLite/SQLiteDatabase.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <unistd.h>
#include <filesystem>
#include <memory>
#include <vector>

/** An N × N grid of quads (2 N² triangles) of side Size in the plane X = PlaneX, centred on the X axis. */
inline UE::Geometry::FDynamicMesh3 MakeGridPlane(int32 N, double Size, double PlaneX = 0.0)
{
    // Vertices are laid out row by row, N + 1 to a row, so the triangles can compute their
    // indices. N must be at least 1, as the step divides by it.
    UE::Geometry::FDynamicMesh3 Mesh;
    const double Step = Size / N;
    for (int32 j = 0; j <= N; ++j)
        for (int32 i = 0; i <= N; ++i)
            Mesh.AppendVertex(FVector(PlaneX, -Size / 2 + i * Step, -Size / 2 + j * Step));
    for (int32 j = 0; j < N; ++j)
        for (int32 i = 0; i < N; ++i)
        {
            // A and B are neighbours along Y, C and D the same pair one row up in Z. For N = 2 the
            // first quad is 0, 1, 3, 4, split along A-D into two triangles with the same winding.
            const int32 A = j * (N + 1) + i, B = A + 1, C = A + N + 1, D = C + 1;
            Mesh.AppendTriangle(A, B, D);
            Mesh.AppendTriangle(A, D, C);
        }
    return Mesh;
}

class FSceneTestFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process ID keeps test programs running side by side apart, and the counter separates
        // the tests within one process.
        TempDir = std::filesystem::temp_directory_path() /
                  ("qelmark_scene_test_" + std::to_string(::getpid()) + "_" + std::to_string(++Counter()));
        std::filesystem::create_directories(TempDir);
        ::setenv("XDG_CONFIG_HOME", (TempDir / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (TempDir / "data").c_str(), 1);
        // The settings object is shared by the whole process, so values changed by an earlier test
        // would otherwise carry over.
        ResetSettingsToDefaults();

        ResetSceneObjectIDCounter();
        World = UWorld::CreateWorld("SceneTestWorld");
        History = NewObject<USceneHistoryManager>();
        Transactions = std::make_unique<FZVSceneTransactionsAPI>(History.Get());
        SetGlobalSceneTransactionsAPI(Transactions.get());
        Scene = NewObject<UZVSceneSubsystem>();
        UZVSceneSubsystem::SetInstance(Scene.Get());
        Scene->InitializeScene(World.Get(), Transactions.get());
        // Gives every test a saved, unmodified scene to start from.
        Scene->MarkSceneSaved();
    }

    void TearDown() override
    {
        // The globals are cleared first so that nothing reaches the scene or the transactions
        // through them while they are being released.
        UZVSceneSubsystem::SetInstance(nullptr);
        SetGlobalSceneTransactionsAPI(nullptr);
        Scene = nullptr;
        // Released after the scene that was given this pointer, and before the history it points
        // to.
        Transactions.reset();
        History = nullptr;
        World->DestroyAllActors();
        World->MarkAsGarbage();
        World = nullptr;
        // Collects once the references above are dropped, so these objects do not pile up from
        // test to test.
        CollectGarbage();
        std::error_code Ignored;
        // The error code overload does not throw, so a directory that cannot be removed does not
        // fail the test.
        std::filesystem::remove_all(TempDir, Ignored);
    }

    static void ResetSettingsToDefaults()
    {
        UZVSceneSettings* Settings = GetMutableDefault<UZVSceneSettings>();
        Settings->bFlatShading = true;
        Settings->MeshColorOverrideMode = EZVMeshColorOverrideMode::None;
        Settings->bShowWireframe = true;
        Settings->bShowBoundaries = true;
        Settings->bShowSelectedObjectsGizmo = false;
        Settings->ActiveGizmoCoordSystem = EToolContextCoordinateSystem::Local;
        Settings->bShowGrid = true;
        Settings->LastSceneFolder.clear();
        Settings->RecentFilesList.clear();
    }

    /** Adds a mesh object holding Mesh at Transform, recorded like an import. */
    UDynamicMeshSO* AddMesh(const UE::Geometry::FDynamicMesh3& Mesh, const FTransform& Transform = FTransform::Identity,
                            bool bEmitChange = true, int32 RequestedID = -1)
    {
        // The callback captures Mesh and Transform by reference, and callers pass temporaries, so
        // it has to run before this call returns. The default ID of -1 asks for no particular one.
        return Scene->CreateDynamicMeshSO(
            [&](UDynamicMeshSO* Object) {
                Object->InitializeFromMesh(World.Get(), Mesh);
                Object->SetTransform(Transform);
            },
            RequestedID, bEmitChange);
    }

    UDynamicMeshSO* AddPlane(const FTransform& Transform = FTransform::Identity, double PlaneX = 0.0)
    {
        return AddMesh(MakeGridPlane(3, 100.0, PlaneX), Transform);
    }

    int32 NumTransactions() const { return static_cast<int32>(History->GetTransactions().size()); }

    static int& Counter()
    {
        // One value for the whole program, even though several test files include this header.
        static int Value = 0;
        return Value;
    }

    std::filesystem::path TempDir;
    TObjectPtr<UWorld> World;
    TObjectPtr<USceneHistoryManager> History;
    std::unique_ptr<FZVSceneTransactionsAPI> Transactions;
    TObjectPtr<UZVSceneSubsystem> Scene;
};

struct FShownMessage
{
    EZVSceneMessageButtons Buttons;
    FString Text;
};

/** Scene file tests: every message box is recorded and answered from a script (Cancel when it runs out). */
class FSceneFileTestFixture : public FSceneTestFixture
{
protected:
    void SetUp() override
    {
        FSceneTestFixture::SetUp();
        // The handler captures this fixture, so TearDown must remove it before the fixture is
        // destroyed. A message is recorded before its reply is chosen, so boxes the script did not
        // expect show up in Shown too.
        SetSceneMessageBoxHandler([this](EZVSceneMessageButtons Buttons, const FText& Message) {
            Shown.push_back({Buttons, Message.ToString()});
            if (Replies.empty()) return EZVSceneMessageReply::Cancel;
            const EZVSceneMessageReply Reply = Replies.front();
            Replies.pop_front();
            return Reply;
        });
    }

    void TearDown() override
    {
        SetSceneMessageBoxHandler({});
        // The scene file lies in the temporary directory, so it is closed while the scene still
        // exists and before the base deletes that directory.
        if (Scene && Scene->CurrentSceneRepo) Scene->CurrentSceneRepo->Close();
        if (Scene) Scene->CurrentSceneRepo.reset();
        FSceneTestFixture::TearDown();
    }

    FString PathOf(const char* Name) const { return (TempDir / Name).string(); }

    /** Runs SQL on the file through a connection of its own. */
    static bool ExecuteOnFile(const FString& Path, const char* Sql)
    {
        FSQLiteDatabase Database;
        // Creates the file when it is missing. False means that either the open or the SQL failed.
        if (!Database.Open(Path.c_str(), ESQLiteDatabaseOpenMode::ReadWriteCreate)) return false;
        const bool bDone = Database.Execute(Sql);
        Database.Close();
        return bDone;
    }

    std::vector<FShownMessage> Shown;
    // Taken from the front, so a test pushes its answers in the order the boxes will appear.
    std::deque<EZVSceneMessageReply> Replies;
};
