#pragma once

// The private state of a SceneRepo, shared by its open/close, commit and restore halves.

#include "MeshScene/SceneRepo.h"

#include "HAL/CriticalSection.h"
#include "SQLite/SQLiteDatabase.h"

#include <array>

enum ESceneRepoStatement : int32
{
    InsertMesh,
    SelectMeshByKey,
    SelectMeshSizeByKey,
    SelectMeshKeys,
    DeleteMeshes,
    InsertObject,
    SelectObjectByKey,
    SelectObjects,
    DeleteObjects,
    InsertImage,
    SelectImages,
    DeleteImages,
    InsertMaterial,
    SelectMaterials,
    DeleteMaterials,
    NumSceneRepoStatements,
};

struct SceneRepo::FState
{
    FString FilePath;
    FSQLiteDatabase Database;
    std::array<FSQLitePreparedStatement, NumSceneRepoStatements> Statements;
    /** Where a mesh's row lies, for reading its blob in place; left unprepared (and the mesh then
        read through SelectMeshByKey) on a file whose meshes table has no rowid. */
    FSQLitePreparedStatement SelectMeshRowByKey;
    FCriticalSection Lock;
    int32 NumUnstoredObjects = 0;
    int32 NumSkippedRows = 0;

    FSQLitePreparedStatement& Get(ESceneRepoStatement Which) { return Statements[Which]; }
    /** Releases the statements and closes the database; the caller holds the lock. */
    void CloseDatabase();
    bool Commit();
    bool Restore();
};
