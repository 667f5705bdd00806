#include "SQLite/SQLiteDatabase.h"

#include <sqlite3.h>

#include <algorithm>

namespace
{
// Lets a second program holding the file finish its write instead of failing at once.
constexpr int BusyTimeoutMilliseconds = 2000;

int OpenFlags(ESQLiteDatabaseOpenMode Mode)
{
    switch (Mode)
    {
    case ESQLiteDatabaseOpenMode::ReadOnly: return SQLITE_OPEN_READONLY;
    case ESQLiteDatabaseOpenMode::ReadWrite: return SQLITE_OPEN_READWRITE;
    case ESQLiteDatabaseOpenMode::ReadWriteCreate: break;
    }
    return SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
}

// Database files arrive from outside. Defensive mode stops SQL from corrupting the file through
// its own schema, and an untrusted schema may not call functions with side effects from
// triggers or views hidden in the file.
void HardenForOutsideFiles(sqlite3* Handle)
{
    sqlite3_db_config(Handle, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(Handle, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_extended_result_codes(Handle, 1);
    sqlite3_busy_timeout(Handle, BusyTimeoutMilliseconds);
}

// SQLite reads a name starting with "file:" as a URI whose query can change how the file is
// opened; a path must stay a path, so such a relative name is taken from the current folder.
FString AsPlainPath(const char* Filename)
{
    const std::string_view Name(Filename);
    return StringUtil::EqualsIgnoreCase(Name.substr(0, 5), "file:") ? FString("./") + Filename : FString(Name);
}
} // namespace

FSQLiteDatabase::~FSQLiteDatabase()
{
    Close();
}

bool FSQLiteDatabase::Open(const TCHAR* Filename, ESQLiteDatabaseOpenMode OpenMode)
{
    Close();
    if (!Filename || !*Filename)
    {
        SetLastError("no database file name given");
        return false;
    }
    sqlite3* NewHandle = nullptr;
    const int Result = sqlite3_open_v2(*AsPlainPath(Filename), &NewHandle, OpenFlags(OpenMode), nullptr);
    if (Result != SQLITE_OK)
    {
        SetLastError(FString::Printf("cannot open database \"%s\": %s", Filename,
                                     NewHandle ? sqlite3_errmsg(NewHandle) : sqlite3_errstr(Result)));
        sqlite3_close_v2(NewHandle);
        return false;
    }
    HardenForOutsideFiles(NewHandle);
    Handle = NewHandle;
    LastError.clear();
    return true;
}

bool FSQLiteDatabase::Close()
{
    if (!Handle) return false;
    // Statements unregister themselves while being released, so work on a copy.
    const std::vector<FSQLitePreparedStatement*> StillPrepared = std::move(Statements);
    Statements.clear();
    for (FSQLitePreparedStatement* Statement : StillPrepared) Statement->ReleaseForClose();

    const int Result = sqlite3_close(Handle);
    if (Result != SQLITE_OK)
    {
        SetLastErrorFromHandle();
        // Nothing of ours still refers to the handle; let SQLite free it once it can.
        sqlite3_close_v2(Handle);
    }
    Handle = nullptr;
    return Result == SQLITE_OK;
}

bool FSQLiteDatabase::Execute(const TCHAR* Statement)
{
    if (!Handle)
    {
        SetLastError("database is not open");
        return false;
    }
    char* Message = nullptr;
    const int Result = sqlite3_exec(Handle, Statement ? Statement : "", nullptr, nullptr, &Message);
    if (Result != SQLITE_OK)
    {
        SetLastError(Message ? FString(Message) : FString(sqlite3_errstr(Result)));
    }
    sqlite3_free(Message);
    return Result == SQLITE_OK;
}

bool FSQLiteDatabase::BeginTransaction() { return Execute("BEGIN;"); }
bool FSQLiteDatabase::CommitTransaction() { return Execute("COMMIT;"); }
bool FSQLiteDatabase::RollbackTransaction() { return Execute("ROLLBACK;"); }

FSQLitePreparedStatement FSQLiteDatabase::PrepareStatement(const TCHAR* Statement, ESQLitePreparedStatementFlags Flags)
{
    return FSQLitePreparedStatement(*this, Statement, Flags);
}

void FSQLiteDatabase::SetLastErrorFromHandle()
{
    SetLastError(Handle ? FString(sqlite3_errmsg(Handle)) : FString("database is not open"));
}

void FSQLiteDatabase::RegisterStatement(FSQLitePreparedStatement* Statement)
{
    Statements.push_back(Statement);
}

void FSQLiteDatabase::UnregisterStatement(FSQLitePreparedStatement* Statement)
{
    const auto Found = std::find(Statements.begin(), Statements.end(), Statement);
    if (Found == Statements.end()) return;
    *Found = Statements.back();
    Statements.pop_back();
}
