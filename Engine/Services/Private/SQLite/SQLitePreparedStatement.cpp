/*
 * Wraps one compiled SQL statement: it is created, given its parameters, stepped, and read column
 * by column while a row is current. The database keeps the address of each live statement so that
 * closing it can finalize them all; creating, moving and destroying therefore keep that list up to
 * date. Handle and Database are set and cleared together, and a null Handle makes the methods fail
 * or return an empty result. Failure reasons from preparing, binding and stepping go to the
 * database's last error, while failed column reads only return false.
 */
#include "SQLite/SQLitePreparedStatement.h"

#include "SQLite/SQLiteDatabase.h"

#include <sqlite3.h>

namespace
{
// True when the text holds another statement (or something that is not white space or a comment).
bool HasSecondStatement(sqlite3* Database, const char* Tail)
{
    // The rest is compiled but never run. After "SELECT 1; -- note" it yields no statement and no
    // error, so the answer is false; "SELECT 1; SELECT 2" gives true, as does trailing text that
    // doesn't compile.
    if (!Tail || !*Tail) return false;
    sqlite3_stmt* Next = nullptr;
    const int Result = sqlite3_prepare_v3(Database, Tail, -1, 0, &Next, nullptr);
    const bool bFound = Result != SQLITE_OK || Next != nullptr;
    sqlite3_finalize(Next);
    return bFound;
}
} // namespace

FSQLitePreparedStatement::FSQLitePreparedStatement(FSQLiteDatabase& InDatabase, const TCHAR* Statement,
                                                   ESQLitePreparedStatementFlags Flags)
{
    // A constructor can't return the result: on failure the object stays empty and the reason is
    // in the database's last error.
    Create(InDatabase, Statement, Flags);
}

FSQLitePreparedStatement::~FSQLitePreparedStatement()
{
    Destroy();
}

FSQLitePreparedStatement::FSQLitePreparedStatement(FSQLitePreparedStatement&& Other) noexcept
{
    MoveFrom(Other);
}

FSQLitePreparedStatement& FSQLitePreparedStatement::operator=(FSQLitePreparedStatement&& Other) noexcept
{
    // Without this test, assigning a statement to itself would finalize it and then move from the
    // emptied object.
    if (this != &Other)
    {
        Destroy();
        MoveFrom(Other);
    }
    return *this;
}

// Overwrites the members without releasing what they held, so a caller that owns a statement must
// Destroy it first.
void FSQLitePreparedStatement::MoveFrom(FSQLitePreparedStatement& Other)
{
    Database = Other.Database;
    Handle = Other.Handle;
    bHasRow = Other.bHasRow;
    Other.Database = nullptr;
    Other.Handle = nullptr;
    Other.bHasRow = false;
    if (Database)
    {
        // The list holds addresses, so the entry for Other must be replaced by this one. Removing
        // first also frees the slot that the new entry takes, so the list needn't grow inside a
        // noexcept move.
        Database->UnregisterStatement(&Other);
        Database->RegisterStatement(this);
    }
}

bool FSQLitePreparedStatement::Create(FSQLiteDatabase& InDatabase, const TCHAR* Statement,
                                      ESQLitePreparedStatementFlags Flags)
{
    // The old statement is gone even when the new text then fails to compile.
    Destroy();
    if (!InDatabase.IsValid())
    {
        InDatabase.SetLastError("database is not open");
        return false;
    }
    // Tells SQLite that the statement will be kept and reused for long, which affects how it
    // allocates the memory.
    const unsigned int PrepareFlags = Flags == ESQLitePreparedStatementFlags::Persistent ? SQLITE_PREPARE_PERSISTENT : 0;
    sqlite3_stmt* NewHandle = nullptr;
    const char* Tail = nullptr;
    if (sqlite3_prepare_v3(InDatabase.Handle, Statement ? Statement : "", -1, PrepareFlags, &NewHandle, &Tail) != SQLITE_OK)
    {
        InDatabase.SetLastErrorFromHandle();
        return false;
    }
    // Empty text or a lone comment compiles without an error but yields no statement.
    if (!NewHandle)
    {
        InDatabase.SetLastError("no SQL statement given");
        return false;
    }
    if (HasSecondStatement(InDatabase.Handle, Tail))
    {
        sqlite3_finalize(NewHandle);
        InDatabase.SetLastError("only one SQL statement may be prepared at a time");
        return false;
    }
    // Members are set only after every check has passed, so a failed Create leaves nothing to
    // finalize or unregister.
    Database = &InDatabase;
    Handle = NewHandle;
    Database->RegisterStatement(this);
    return true;
}

bool FSQLitePreparedStatement::Destroy()
{
    if (!Handle) return false;
    // Must come first, since ReleaseForClose clears Database.
    Database->UnregisterStatement(this);
    ReleaseForClose();
    return true;
}

// Also called by FSQLiteDatabase::Close, which has emptied its list by then, so this doesn't
// unregister. The object survives the close as an empty statement.
void FSQLitePreparedStatement::ReleaseForClose()
{
    sqlite3_finalize(Handle);
    Handle = nullptr;
    Database = nullptr;
    bHasRow = false;
}

bool FSQLitePreparedStatement::Reset()
{
    if (!Handle) return false;
    // sqlite3_reset repeats the last step's error, which the step has already reported.
    sqlite3_reset(Handle);
    // The row is no longer readable, but bound values survive a reset; ClearBindings is what sets
    // them back to NULL.
    bHasRow = false;
    return true;
}

bool FSQLitePreparedStatement::ClearBindings()
{
    return Handle && sqlite3_clear_bindings(Handle) == SQLITE_OK;
}

// Uses Database unchecked, so callers test Handle first; the && in the bind methods depends on
// that order.
bool FSQLitePreparedStatement::CheckBind(int Result)
{
    if (Result == SQLITE_OK) return true;
    Database->SetLastErrorFromHandle();
    return false;
}

// Parameter indices start at 1, while column indices start at 0. A statement that has been stepped
// needs a Reset before SQLite accepts new bindings.
bool FSQLitePreparedStatement::BindInt64(int32 Index, int64 Value)
{
    return Handle && CheckBind(sqlite3_bind_int64(Handle, Index, Value));
}

bool FSQLitePreparedStatement::BindDouble(int32 Index, double Value)
{
    return Handle && CheckBind(sqlite3_bind_double(Handle, Index, Value));
}

bool FSQLitePreparedStatement::BindText(int32 Index, std::string_view Text)
{
    // A null pointer would bind NULL; an empty text must stay an empty text.
    const char* Data = Text.data() ? Text.data() : "";
    // SQLITE_TRANSIENT makes SQLite copy the text during the call. The length is passed along, so
    // Text needs no terminator.
    return Handle && CheckBind(sqlite3_bind_text64(Handle, Index, Data, Text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}

bool FSQLitePreparedStatement::BindBlob(int32 Index, std::span<const uint8> Bytes, bool bCopy)
{
    if (!Handle) return false;
    // sqlite3_bind_blob with no bytes binds NULL, which a NOT NULL column refuses.
    if (Bytes.empty()) return CheckBind(sqlite3_bind_zeroblob(Handle, Index, 0));
    // Without bCopy, SQLite keeps only the pointer: the bytes must stay valid until the parameter
    // is bound anew or the statement is finalized.
    return CheckBind(sqlite3_bind_blob64(Handle, Index, Bytes.data(), Bytes.size(), bCopy ? SQLITE_TRANSIENT : SQLITE_STATIC));
}

bool FSQLitePreparedStatement::BindNull(int32 Index)
{
    return Handle && CheckBind(sqlite3_bind_null(Handle, Index));
}

ESQLitePreparedStatementStepResult FSQLitePreparedStatement::Step()
{
    // Cleared before stepping, so that after Done or Error the column readers refuse instead of
    // returning stale values.
    bHasRow = false;
    if (!Handle) return ESQLitePreparedStatementStepResult::Error;
    const int Result = sqlite3_step(Handle);
    if (Result == SQLITE_ROW)
    {
        bHasRow = true;
        return ESQLitePreparedStatementStepResult::Row;
    }
    if (Result == SQLITE_DONE) return ESQLitePreparedStatementStepResult::Done;
    Database->SetLastErrorFromHandle();
    return ESQLitePreparedStatementStepResult::Error;
}

bool FSQLitePreparedStatement::Execute()
{
    // Rows are stepped over and dropped. The statement isn't reset afterwards, so call Reset
    // before binding new values for another run.
    ESQLitePreparedStatementStepResult Result = Step();
    while (Result == ESQLitePreparedStatementStepResult::Row) Result = Step();
    return Result == ESQLitePreparedStatementStepResult::Done;
}

int32 FSQLitePreparedStatement::GetColumnCount() const
{
    return Handle ? sqlite3_column_count(Handle) : 0;
}

std::vector<FString> FSQLitePreparedStatement::GetColumnNames() const
{
    std::vector<FString> Names;
    const int32 Count = GetColumnCount();
    Names.reserve(Count);
    for (int32 Index = 0; Index < Count; ++Index)
    {
        const char* Name = sqlite3_column_name(Handle, Index);
        Names.emplace_back(Name ? Name : "");
    }
    return Names;
}

int32 FSQLitePreparedStatement::FindParameterIndex(const TCHAR* Name) const
{
    // The name includes its prefix, as in ":id". 0 means not found, which no real parameter uses.
    return Handle && Name ? sqlite3_bind_parameter_index(Handle, Name) : 0;
}

// Ignores case, and the first match wins when two columns share a name.
int32 FSQLitePreparedStatement::FindColumnIndex(const TCHAR* Name) const
{
    if (!Name) return INDEX_NONE;
    const int32 Count = GetColumnCount();
    for (int32 Index = 0; Index < Count; ++Index)
    {
        const char* ColumnName = sqlite3_column_name(Handle, Index);
        if (ColumnName && StringUtil::EqualsIgnoreCase(ColumnName, Name)) return Index;
    }
    return INDEX_NONE;
}

// The common gate of the readers: it needs a current row and an index in range. The readers ask
// for the type before fetching, because a fetch may convert the stored value.
bool FSQLitePreparedStatement::ReadColumnType(int32 Index, ESQLiteColumnType& Out) const
{
    if (!bHasRow || Index < 0 || Index >= GetColumnCount()) return false;
    switch (sqlite3_column_type(Handle, Index))
    {
    case SQLITE_INTEGER: Out = ESQLiteColumnType::Integer; break;
    case SQLITE_FLOAT: Out = ESQLiteColumnType::Float; break;
    case SQLITE_TEXT: Out = ESQLiteColumnType::String; break;
    case SQLITE_BLOB: Out = ESQLiteColumnType::Blob; break;
    default: Out = ESQLiteColumnType::Null; break;
    }
    return true;
}

bool FSQLitePreparedStatement::GetColumnTypeByIndex(int32 Index, ESQLiteColumnType& Out) const
{
    return ReadColumnType(Index, Out);
}

bool FSQLitePreparedStatement::GetColumnTypeByName(const TCHAR* Name, ESQLiteColumnType& Out) const
{
    // An unknown name becomes INDEX_NONE, which the range check in ReadColumnType refuses.
    return ReadColumnType(FindColumnIndex(Name), Out);
}

bool FSQLitePreparedStatement::ReadInt64(int32 Index, int64& Out) const
{
    ESQLiteColumnType Type;
    // No conversion is made: a stored 3.0, a text "3" or NULL returns false and leaves Out as it
    // was.
    if (!ReadColumnType(Index, Type) || Type != ESQLiteColumnType::Integer) return false;
    Out = sqlite3_column_int64(Handle, Index);
    return true;
}

bool FSQLitePreparedStatement::ReadDouble(int32 Index, double& Out) const
{
    ESQLiteColumnType Type;
    // Integers are accepted too, so a stored 3 is read as 3.0.
    if (!ReadColumnType(Index, Type) || (Type != ESQLiteColumnType::Float && Type != ESQLiteColumnType::Integer)) return false;
    Out = sqlite3_column_double(Handle, Index);
    return true;
}

bool FSQLitePreparedStatement::ReadText(int32 Index, FString& Out) const
{
    ESQLiteColumnType Type;
    if (!ReadColumnType(Index, Type) || Type != ESQLiteColumnType::String) return false;
    // Fetch the text before its size, so that the count refers to the UTF-8 form. Assigning by
    // length keeps embedded null characters.
    const unsigned char* Text = sqlite3_column_text(Handle, Index);
    const int Bytes = sqlite3_column_bytes(Handle, Index);
    Out.assign(Text ? reinterpret_cast<const char*>(Text) : "", Text ? static_cast<size_t>(Bytes) : 0);
    return true;
}

bool FSQLitePreparedStatement::ReadBlob(int32 Index, std::vector<uint8>& Out) const
{
    ESQLiteColumnType Type;
    if (!ReadColumnType(Index, Type) || (Type != ESQLiteColumnType::Blob && Type != ESQLiteColumnType::String)) return false;
    const auto* Bytes = static_cast<const uint8*>(sqlite3_column_blob(Handle, Index));
    const int Count = sqlite3_column_bytes(Handle, Index);
    // SQLite returns a null pointer for a blob of no bytes. That is a valid empty value, whereas a
    // stored NULL has already been refused by the type test.
    if (!Bytes || Count <= 0)
    {
        Out.clear();
        return true;
    }
    Out.assign(Bytes, Bytes + Count);
    return true;
}
