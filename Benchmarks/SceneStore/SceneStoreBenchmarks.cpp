// The scene store against raw SQLite. One mesh object holds a 1000 × 1000 grid of quads (2 000 000
// triangles) with normals and UVs. BM_StoreSave and BM_StoreOpen save and reopen that scene through
// the store; BM_RawBlobWrite and BM_RawBlobRead write and read one blob of the size of the stored
// mesh in one transaction. The store should stay within twice the raw speed (the ratios are printed
// after the runs); every benchmark reports bytes per second over the stored mesh's size, in wall-clock
// time. BM_RawBlobReadInPlace reads the raw blob as an open reads a mesh, through the blob reader.
// An open is more than a read: the blob becomes a dynamic mesh and the mesh a scene object with its
// ray-query tree and drawn copy, so BM_UnpackMeshBlob and BM_CreateMeshObject time those two halves.

#include "MeshScene/DynamicMeshSO.h"
#include "MeshScene/SceneHistoryManager.h"
#include "MeshScene/SceneRepo.h"
#include "MeshScene/ZVSceneSubsystem.h"
#include "MeshScene/ZVSceneTransactionsAPI.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "Engine/World.h"
#include "GeometryBuffersConversion.h"
#include "SQLite/SQLiteBlobReader.h"
#include "SQLite/SQLiteDatabase.h"
#include "SQLite/SQLitePreparedStatement.h"
#include "UObject/ObjectGlobals.h"

#include "BenchmarkRatios.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

using UE::Geometry::FDynamicMesh3;

namespace
{
constexpr int32 GridSize = 1000;

FDynamicMesh3 MakeGrid()
{
    FDynamicMesh3 Mesh;
    Mesh.EnableAttributes();
    auto* UVs = Mesh.Attributes()->PrimaryUV();
    auto* Normals = Mesh.Attributes()->PrimaryNormals();
    for (int32 Y = 0; Y <= GridSize; ++Y)
    {
        for (int32 X = 0; X <= GridSize; ++X)
        {
            Mesh.AppendVertex(FVector(X, Y, 0.01 * ((X * 7 + Y * 13) % 17)));
            UVs->AppendElement(FVector2f(float(X) / GridSize, float(Y) / GridSize));
            Normals->AppendElement(FVector3f(0, 0, 1));
        }
    }
    for (int32 Y = 0; Y < GridSize; ++Y)
    {
        for (int32 X = 0; X < GridSize; ++X)
        {
            const int32 A = Y * (GridSize + 1) + X, B = A + 1, C = A + GridSize + 2, D = A + GridSize + 1;
            for (const UE::Geometry::FIndex3i Tri : {UE::Geometry::FIndex3i(A, B, C), UE::Geometry::FIndex3i(A, C, D)})
            {
                const int32 TriangleID = Mesh.AppendTriangle(Tri);
                UVs->SetTriangle(TriangleID, Tri);
                Normals->SetTriangle(TriangleID, Tri);
            }
        }
    }
    return Mesh;
}

/** The scene that every benchmark shares, set up as start-up wires it, without an application. */
struct FBenchScene
{
    TObjectPtr<UWorld> World;
    TObjectPtr<USceneHistoryManager> History;
    std::unique_ptr<FZVSceneTransactionsAPI> Transactions;
    TObjectPtr<UZVSceneSubsystem> Scene;
    int64 MeshBlobBytes = 0;
    std::filesystem::path Folder;

    FBenchScene()
    {
        // A folder of this run's own: two runs at once must not read or replace each other's files.
        Folder = std::filesystem::temp_directory_path() / ("qelmark_bench_scene_store_" + std::to_string(getpid()));
        std::filesystem::create_directories(Folder);
        World = UWorld::CreateWorld("SceneStoreBenchWorld");
        History = NewObject<USceneHistoryManager>();
        Transactions = std::make_unique<FZVSceneTransactionsAPI>(History.Get());
        Scene = NewObject<UZVSceneSubsystem>();
        UZVSceneSubsystem::SetInstance(Scene.Get());
        Scene->InitializeScene(World.Get(), Transactions.get());
        FDynamicMesh3 Mesh = MakeGrid();
        std::vector<uint8> Blob;
        bool bCompacted = false;
        MeshToGeometryBuffers(Mesh, Blob, bCompacted);
        MeshBlobBytes = static_cast<int64>(Blob.size());
        AddMesh(std::move(Mesh));
    }

    void AddMesh(FDynamicMesh3&& Mesh)
    {
        Scene->CreateDynamicMeshSO([&](UDynamicMeshSO* Object) { Object->InitializeFromMovedMesh(World.Get(), std::move(Mesh)); },
                                   -1, false);
    }

    /** Empties the scene as opening a file does, then lets the objects go: a deleted object stays an
        inner of the scene (undo could bring it back), so without this every iteration would keep its
        meshes in memory and the next ones would run short of it. */
    void ClearScene()
    {
        const std::vector<UZVSceneObject*> Objects = Scene->GetAllObjects();
        Scene->DeleteAllSceneObjects(false);
        History->ResetHistory();
        for (UZVSceneObject* Object : Objects)
        {
            if (AActor* Actor = Object->GetActor())
            {
                Actor->Destroy();
            }
            Object->MarkAsGarbage();
        }
        CollectGarbage();
    }

    FString PathOf(const char* Name) const { return (Folder / Name).string(); }

    /** The files are a few hundred megabytes: they go with the run. */
    ~FBenchScene()
    {
        std::error_code Ignored;
        std::filesystem::remove_all(Folder, Ignored);
    }
};

FBenchScene& Bench()
{
    static FBenchScene Instance;
    return Instance;
}

void RemoveFile(const FString& Path)
{
    std::error_code Ignored;
    std::filesystem::remove(std::string(Path), Ignored);
}

void BM_StoreSave(benchmark::State& State)
{
    FBenchScene& B = Bench();
    const FString Path = B.PathOf("save.qmk");
    for (auto _ : State)
    {
        State.PauseTiming();
        RemoveFile(Path);
        State.ResumeTiming();
        SceneRepo Repo;
        if (!Repo.OpenOrCreate(Path) || !Repo.CommitSceneState())
        {
            State.SkipWithError("the store could not save the scene");
            break;
        }
        Repo.Close();
    }
    State.SetBytesProcessed(State.iterations() * B.MeshBlobBytes);
}

void BM_StoreOpen(benchmark::State& State)
{
    FBenchScene& B = Bench();
    const FString Path = B.PathOf("open.qmk");
    RemoveFile(Path);
    {
        SceneRepo Repo;
        Repo.OpenOrCreate(Path);
        Repo.CommitSceneState();
    }
    // The restored objects replace the original one for the rest of the run.
    for (auto _ : State)
    {
        State.PauseTiming();
        B.ClearScene();
        State.ResumeTiming();
        SceneRepo Repo;
        if (!Repo.OpenOrCreate(Path) || !Repo.RestoreSceneState())
        {
            State.SkipWithError("the store could not open the scene");
            break;
        }
        Repo.Close();
    }
    State.SetBytesProcessed(State.iterations() * B.MeshBlobBytes);
}

void BM_RawBlobWrite(benchmark::State& State)
{
    FBenchScene& B = Bench();
    const FString Path = B.PathOf("raw.db");
    const std::vector<uint8> Blob(static_cast<size_t>(B.MeshBlobBytes), uint8(0x5a));
    for (auto _ : State)
    {
        State.PauseTiming();
        RemoveFile(Path);
        State.ResumeTiming();
        FSQLiteDatabase Database;
        Database.Open(Path.c_str());
        Database.Execute("CREATE TABLE blobs (BlobKey INTEGER PRIMARY KEY, data BLOB NOT NULL)");
        Database.BeginTransaction();
        FSQLitePreparedStatement Insert(Database, "INSERT INTO blobs (BlobKey, data) VALUES (?1, ?2)");
        const bool bStored = Insert.SetBindingValueByIndex(1, int64(0)) &&
                             Insert.SetBindingValueByIndex(2, std::span<const uint8>(Blob), false) && Insert.Execute();
        Insert.Destroy();
        if (!bStored || !Database.CommitTransaction())
        {
            State.SkipWithError("the raw blob could not be written");
            break;
        }
        Database.Close();
    }
    State.SetBytesProcessed(State.iterations() * B.MeshBlobBytes);
}

/** The file the raw reads share: one blob of the stored mesh's size under key 0. */
FString WriteRawReadFile(const FBenchScene& B)
{
    const FString Path = B.PathOf("raw_read.db");
    if (std::filesystem::exists(std::string(Path))) return Path;
    const std::vector<uint8> Blob(static_cast<size_t>(B.MeshBlobBytes), uint8(0x5a));
    FSQLiteDatabase Database;
    Database.Open(Path.c_str());
    Database.Execute("CREATE TABLE blobs (BlobKey INTEGER PRIMARY KEY, data BLOB NOT NULL)");
    FSQLitePreparedStatement Insert(Database, "INSERT INTO blobs (BlobKey, data) VALUES (?1, ?2)");
    Insert.SetBindingValueByIndex(1, int64(0));
    Insert.SetBindingValueByIndex(2, std::span<const uint8>(Blob), false);
    Insert.Execute();
    Insert.Destroy();
    Database.Close();
    return Path;
}

void BM_RawBlobRead(benchmark::State& State)
{
    FBenchScene& B = Bench();
    const FString Path = WriteRawReadFile(B);
    std::vector<uint8> Read;
    for (auto _ : State)
    {
        FSQLiteDatabase Database;
        Database.Open(Path.c_str(), ESQLiteDatabaseOpenMode::ReadOnly);
        FSQLitePreparedStatement Select(Database, "SELECT data FROM blobs WHERE BlobKey = ?1");
        Select.SetBindingValueByIndex(1, int64(0));
        if (Select.Step() != ESQLitePreparedStatementStepResult::Row || !Select.GetColumnValueByIndex(0, Read))
        {
            State.SkipWithError("the raw blob could not be read");
            break;
        }
        benchmark::DoNotOptimize(Read.data());
        Select.Destroy();
        Database.Close();
    }
    State.SetBytesProcessed(State.iterations() * B.MeshBlobBytes);
}

// The same blob read in place, as an open reads a mesh: the floor of the store's read.
void BM_RawBlobReadInPlace(benchmark::State& State)
{
    FBenchScene& B = Bench();
    const FString Path = WriteRawReadFile(B);
    std::vector<uint8> Read(static_cast<size_t>(B.MeshBlobBytes));
    for (auto _ : State)
    {
        FSQLiteDatabase Database;
        Database.Open(Path.c_str(), ESQLiteDatabaseOpenMode::ReadOnly);
        FSQLiteBlobReader Reader;
        if (!Reader.Open(Database, "blobs", "data", 0) || Reader.GetSize() != B.MeshBlobBytes || !Reader.Read(0, Read))
        {
            State.SkipWithError("the raw blob could not be read in place");
            break;
        }
        benchmark::DoNotOptimize(Read.data());
        Reader.Close();
        Database.Close();
    }
    State.SetBytesProcessed(State.iterations() * B.MeshBlobBytes);
}

// The two halves of an open: unpacking the stored blob, and making the scene object from the mesh.
void BM_UnpackMeshBlob(benchmark::State& State)
{
    FBenchScene& B = Bench();
    std::vector<uint8> Blob;
    bool bCompacted = false;
    MeshToGeometryBuffers(MakeGrid(), Blob, bCompacted);
    for (auto _ : State)
    {
        FDynamicMesh3 Mesh;
        GeometryBuffersToMesh(Blob, Mesh);
        benchmark::DoNotOptimize(Mesh.TriangleCount());
    }
    State.SetBytesProcessed(State.iterations() * B.MeshBlobBytes);
}

void BM_CreateMeshObject(benchmark::State& State)
{
    FBenchScene& B = Bench();
    const FDynamicMesh3 Source = MakeGrid();
    for (auto _ : State)
    {
        State.PauseTiming();
        B.ClearScene();
        FDynamicMesh3 Mesh = Source;
        State.ResumeTiming();
        B.AddMesh(std::move(Mesh));
    }
    State.SetBytesProcessed(State.iterations() * B.MeshBlobBytes);
}
}

BENCHMARK(BM_UnpackMeshBlob)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CreateMeshObject)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawBlobWrite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StoreSave)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawBlobRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawBlobReadInPlace)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StoreOpen)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    return QelmarkBench::RunWithRatios(argc, argv,
                                       {{"BM_StoreOpen", "BM_RawBlobRead", 2.0},
                                        {"BM_StoreSave", "BM_RawBlobWrite", 2.0},
                                        {"BM_RawBlobReadInPlace", "BM_RawBlobRead", 1.0}});
}
