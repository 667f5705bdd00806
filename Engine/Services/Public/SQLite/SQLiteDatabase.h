#pragma once

// FSQLiteDatabase: one open SQLite 3 database file. Every statement that carries a value goes
// through FSQLitePreparedStatement and its bound parameters; Execute is for fixed SQL text only.
// A database and its statements are used from one thread at a time.

#include "Containers/String.h"
#include "SQLite/SQLitePreparedStatement.h"

#include <vector>

struct sqlite3;

enum class ESQLiteDatabaseOpenMode : uint8
{
    ReadOnly,
    ReadWrite,
    /** Read and write, creating the file when it is missing. */
    ReadWriteCreate,
};

class FSQLiteDatabase
{
public:
    FSQLiteDatabase() = default;
    /** Closes the database (and so destroys its statements) when it is open. */
    ~FSQLiteDatabase();
    FSQLiteDatabase(const FSQLiteDatabase&) = delete;
    FSQLiteDatabase& operator=(const FSQLiteDatabase&) = delete;

    /** Opens the file at Filename, used verbatim as a path (closing an open database first).
        False on failure, with GetLastError set and the database closed. */
    bool Open(const TCHAR* Filename, ESQLiteDatabaseOpenMode OpenMode = ESQLiteDatabaseOpenMode::ReadWriteCreate);
    /** Destroys every statement still prepared on this database, then closes it.
        False when it was not open or the file could not be closed cleanly. */
    bool Close();
    bool IsValid() const { return Handle != nullptr; }

    /** Runs fixed SQL text (one or more statements, rows discarded). Never build this text from
        outside values: bind them to a prepared statement instead. False on failure (see GetLastError). */
    bool Execute(const TCHAR* Statement);

    /** BEGIN / COMMIT / ROLLBACK of a transaction; false on failure (see GetLastError). */
    bool BeginTransaction();
    bool CommitTransaction();
    bool RollbackTransaction();

    /** Text of the last failure of this database or of one of its statements. */
    FString GetLastError() const { return LastError; }

    /** A new statement prepared on this database; check IsValid on it. */
    FSQLitePreparedStatement PrepareStatement(const TCHAR* Statement,
                                              ESQLitePreparedStatementFlags Flags = ESQLitePreparedStatementFlags::None);

private:
    friend class FSQLitePreparedStatement;
    friend class FSQLiteBlobReader;

    void SetLastError(FString Text) { LastError = std::move(Text); }
    /** Takes the text of the handle's last error. */
    void SetLastErrorFromHandle();
    void RegisterStatement(FSQLitePreparedStatement* Statement);
    void UnregisterStatement(FSQLitePreparedStatement* Statement);

    sqlite3* Handle = nullptr;
    FString LastError;
    /** Statements prepared here and not yet destroyed; Close destroys them first. */
    std::vector<FSQLitePreparedStatement*> Statements;
};
