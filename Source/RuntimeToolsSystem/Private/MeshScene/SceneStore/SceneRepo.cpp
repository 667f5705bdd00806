/*
 * Opens the SQLite file of a saved scene, creates its tables, prepares its statements and guards
 * access to it. OpenOrCreate must succeed before CommitSceneState or RestoreSceneState do
 * anything; both return false on a closed store and otherwise hand the work to FState under its
 * lock. Closing releases the statements and then the database, and the destructor does the same.
 */
#include "MeshScene/SceneRepo.h"

#include "MeshScene/SceneStore/SceneRepoState.h"

#include "Logging/Log.h"

namespace
{
// ErrorFormat must hold exactly one %s, which receives the database's last error.
struct FTableSchema
{
    const char* CreateSql;
    const char* ErrorFormat;
};

// IF NOT EXISTS keeps the tables of an existing file, whatever their columns. ON CONFLICT REPLACE
// makes an insert with a key already present overwrite that row instead of failing.
constexpr FTableSchema Tables[] = {
    {"CREATE TABLE IF NOT EXISTS meshes (MeshKey INTEGER, header_bytes INTEGER, header BLOB NOT NULL, meshdata_bytes "
     "INTEGER, meshdata BLOB NOT NULL, PRIMARY KEY (MeshKey) ON CONFLICT REPLACE);",
     "[SceneRepo] error creating meshes table: %s"},
    {"CREATE TABLE IF NOT EXISTS scene_objects (ObjectKey INTEGER, name TEXT, info_bytes INTEGER, info_data BLOB NOT "
     "NULL, extended_bytes INTEGER, extended_data BLOB, PRIMARY KEY (ObjectKey) ON CONFLICT REPLACE);",
     "[SceneRepo] error creating scene_objects table: %s"},
    {"CREATE TABLE IF NOT EXISTS images (ImageKey INTEGER, info_bytes INTEGER, info_data BLOB NOT NULL, pixels_bytes "
     "INTEGER, pixels BLOB NOT NULL, PRIMARY KEY (ImageKey) ON CONFLICT REPLACE);",
     "[SceneRepo] error creating images table: %s"},
    {"CREATE TABLE IF NOT EXISTS materials (MaterialKey INTEGER, info_bytes INTEGER, info_data BLOB NOT NULL, PRIMARY "
     "KEY (MaterialKey) ON CONFLICT REPLACE);",
     "[SceneRepo] error creating materials table: %s"},
};

// In ESceneRepoStatement order.
constexpr const char* StatementSql[NumSceneRepoStatements] = {
    "INSERT INTO meshes (MeshKey, header_bytes, header, meshdata_bytes, meshdata) VALUES (?1,?2,?3,?4,?5);",
    "SELECT * FROM meshes WHERE MeshKey=?1",
    "SELECT MeshKey, meshdata_bytes FROM meshes WHERE MeshKey=?1;",
    "SELECT MeshKey FROM meshes;",
    "DELETE FROM meshes;",
    "INSERT INTO scene_objects (ObjectKey, name, info_bytes, info_data, extended_bytes, extended_data) VALUES "
    "(?1,?2,?3,?4,?5,?6);",
    "SELECT * FROM scene_objects WHERE ObjectKey=?1",
    "SELECT * FROM scene_objects;",
    "DELETE FROM scene_objects;",
    "INSERT INTO images (ImageKey, info_bytes, info_data, pixels_bytes, pixels) VALUES (?1,?2,?3,?4,?5);",
    "SELECT * FROM images;",
    "DELETE FROM images;",
    "INSERT INTO materials (MaterialKey, info_bytes, info_data) VALUES (?1,?2,?3);",
    "SELECT * FROM materials;",
    "DELETE FROM materials;",
};

// The row of a mesh, its blob's stored length and its header: SQLite answers the length from the
// row's header and reads the header column, which comes first, without touching the blob's pages.
constexpr const char* SelectMeshRowSql = "SELECT rowid, length(meshdata), header FROM meshes WHERE MeshKey=?1;";

// A half-open range of statement indices, First included and End excluded, that shares one error
// message.
struct FStatementGroup
{
    int32 First;
    int32 End;
    const char* ErrorText;
};

// Each End is the next First, so together the ranges cover every statement. This relies on the
// enum keeping each table's statements together with its insert first: the mesh group spans the
// five entries from InsertMesh up to InsertObject.
constexpr FStatementGroup Groups[] = {
    {InsertMesh, InsertObject, "[SceneRepo] error creating one of the mesh table query statements"},
    {InsertObject, InsertImage, "[SceneRepo] error creating one of the scene_objects table query statements"},
    {InsertImage, InsertMaterial, "[SceneRepo] error creating one of the images table query statements"},
    {InsertMaterial, NumSceneRepoStatements, "[SceneRepo] error creating one of the materials table query statements"},
};
} // namespace

// Statements go first, because SQLite's plain close refuses while prepared statements remain.
// OpenOrCreate also calls this part-way through, when only some statements have been created.
void SceneRepo::FState::CloseDatabase()
{
    for (FSQLitePreparedStatement& Statement : Statements)
    {
        Statement.Destroy();
    }
    SelectMeshRowByKey.Destroy();
    Database.Close();
}

SceneRepo::SceneRepo() : State(std::make_unique<FState>()) {}

SceneRepo::~SceneRepo()
{
    Close();
}

// Returns true only with every table present and every listed statement prepared. On a failure
// after opening, everything is closed again, so IsOpen does not report a half-prepared store.
bool SceneRepo::OpenOrCreate(const FString& Path)
{
    // Stored before the open is tried, so GetFilePath names the last path attempted, even after a
    // failure.
    State->FilePath = Path;
    if (!State->Database.Open(Path.c_str(), ESQLiteDatabaseOpenMode::ReadWriteCreate))
    {
        UE_LOG(LogTemp, Warning, "[SceneRepo] error opening/creating database at path %s", Path.c_str());
        return false;
    }
    for (const FTableSchema& Table : Tables)
    {
        if (!State->Database.Execute(Table.CreateSql))
        {
            UE_LOG(LogTemp, Warning, Table.ErrorFormat, State->Database.GetLastError().c_str());
            State->CloseDatabase();
            return false;
        }
    }
    // Preparing the inserts against an existing file checks its columns: a table of the right name
    // but another layout fails here rather than half-way through a save.
    for (const FStatementGroup& Group : Groups)
    {
        bool bGroupValid = true;
        for (int32 Index = Group.First; Index < Group.End; ++Index)
        {
            FSQLitePreparedStatement& Statement = State->Statements[Index];
            // The &= still runs Create for the rest of the group after one failure; the group is
            // then reported with a single message. The persistent flag tells SQLite that the
            // statement will be kept and reused.
            bGroupValid &= Statement.Create(State->Database, StatementSql[Index], ESQLitePreparedStatementFlags::Persistent);
        }
        if (!bGroupValid)
        {
            UE_LOG(LogTemp, Warning, "%s", Group.ErrorText);
            State->CloseDatabase();
            return false;
        }
    }
    // Optional: without it an open reads each mesh through its whole row.
    State->SelectMeshRowByKey.Create(State->Database, SelectMeshRowSql, ESQLitePreparedStatementFlags::Persistent);
    return true;
}

// The lock is held for the whole save, so a restore or close from another thread waits for it.
bool SceneRepo::CommitSceneState()
{
    if (!IsOpen()) return false;
    FScopeLock Lock(&State->Lock);
    return State->Commit();
}

bool SceneRepo::RestoreSceneState()
{
    if (!IsOpen()) return false;
    FScopeLock Lock(&State->Lock);
    return State->Restore();
}

// Does nothing on a store that is not open, so the destructor may follow an explicit Close.
void SceneRepo::Close()
{
    if (!State || !State->Database.IsValid()) return;
    FScopeLock Lock(&State->Lock);
    State->CloseDatabase();
}

bool SceneRepo::IsOpen() const
{
    return State && State->Database.IsValid();
}

FString SceneRepo::GetFilePath() const
{
    return State ? State->FilePath : FString();
}

// Counts the objects left out by the latest save, which starts again from zero each time.
int32 SceneRepo::GetNumUnstoredObjects() const
{
    return State ? State->NumUnstoredObjects : 0;
}

// A successful save sets this to zero, while a failed save leaves it as it was.
int32 SceneRepo::GetNumSkippedRows() const
{
    return State ? State->NumSkippedRows : 0;
}
