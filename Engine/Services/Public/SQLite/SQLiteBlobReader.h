#pragma once

// FSQLiteBlobReader: reads one stored blob (or text) value of an FSQLiteDatabase in place, by table,
// column and rowid, without a statement copying the whole value first. It opens read-only; a read
// either fills the whole span asked for or fails, never half. The table and column names are this
// program's own and must be plain identifiers (ASCII letters, digits and '_', not starting with a
// digit); other names are refused, they are never turned into SQL.
// A reader is used from one thread at a time, and is closed (or destroyed) before its database.

#include "Containers/String.h"

#include <span>

struct sqlite3_blob;
class FSQLiteDatabase;

class FSQLiteBlobReader
{
public:
    FSQLiteBlobReader() = default;
    ~FSQLiteBlobReader();
    FSQLiteBlobReader(const FSQLiteBlobReader&) = delete;
    FSQLiteBlobReader& operator=(const FSQLiteBlobReader&) = delete;

    /** Closes any open value, then opens the value of Column in the row RowId of Table in the main
        database. False (and closed, with GetLastError set) when the names are not plain
        identifiers, the database is not open, the row or column does not exist, or the value is
        neither a blob nor text. */
    bool Open(FSQLiteDatabase& Database, const TCHAR* Table, const TCHAR* Column, int64 RowId);
    void Close();
    bool IsOpen() const { return Handle != nullptr; }

    /** Bytes in the open value; 0 when none is open. */
    int64 GetSize() const { return Size; }

    /** Copies the bytes [Offset, Offset + Out.size()) of the open value into Out. False, with
        GetLastError set and Out's contents unspecified, when nothing is open, the range does not lie
        inside the value, or SQLite fails (for example when the row changed since Open). An empty
        span at an offset within [0, GetSize()] succeeds. */
    bool Read(int64 Offset, std::span<uint8> Out);

    FString GetLastError() const { return LastError; }

private:
    sqlite3_blob* Handle = nullptr;
    int64 Size = 0;
    FString LastError;
};
