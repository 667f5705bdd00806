#pragma once

// SceneRepo: the store behind one scene file (*.qmk, an SQLite 3 database with the tables meshes,
// scene_objects, images and materials). It writes the live scene of the process-wide scene subsystem
// into the file as one transaction, and rebuilds scene objects from it. Game thread; commit, restore
// and close are serialised by the store's own lock.

#include "Containers/String.h"
#include "CoreTypes.h"

#include <memory>

class SceneRepo
{
public:
    SceneRepo();
    /** Closes the database under the lock when it is still open. */
    ~SceneRepo();
    SceneRepo(const SceneRepo&) = delete;
    SceneRepo& operator=(const SceneRepo&) = delete;

    /** Opens (creating when missing) the database at Path, makes sure the four tables exist and
        prepares the store's statements. Path is kept even when this fails. A file whose tables do
        not have the store's columns fails here, with the database closed. */
    bool OpenOrCreate(const FString& Path);
    /** Replaces the file's contents with the current scene's mesh objects, in one transaction: true
        only when every row was stored and the transaction committed; on false the previous contents
        are kept. False at once when the database is not open. */
    bool CommitSceneState();
    /** Creates scene objects from the file in the current (emptied) scene; true when at least one
        object was restored. Rows that do not hold together are skipped and counted. */
    bool RestoreSceneState();
    /** Releases the statements and closes the database; nothing when it is not open. */
    void Close();

    bool IsOpen() const;
    /** The path of the last OpenOrCreate. */
    FString GetFilePath() const;
    /** Scene objects that the last commit could not store (grid objects and other kinds that the
        file has no rows for); the caller tells the user about them. */
    int32 GetNumUnstoredObjects() const;
    /** Rows of the file that the last restore could not use (object rows that do not read or whose
        mesh does not, objects of another kind, unreadable images and materials). A commit replaces
        them: after a successful one this is 0. */
    int32 GetNumSkippedRows() const;

private:
    struct FState;
    std::unique_ptr<FState> State;
};
