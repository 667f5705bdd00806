/*
 * Reads byte ranges of a single stored SQLite value through an incremental blob handle, so a large
 * value need not be loaded whole. Open checks its arguments, then keeps the handle and the value's
 * size; Read tests each range against that size before it copies. Opening again closes the
 * previous blob first, even if the new one then fails. Failures of Open and Read leave their
 * reason in LastError.
 */
#include "SQLite/SQLiteBlobReader.h"

#include "SQLite/SQLiteDatabase.h"

#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <string_view>

namespace
{
// Longer than any name this program gives a table or column.
constexpr size_t MaxIdentifierLength = 64;

// Accepts ASCII letters, digits and underscores, with no leading digit: "tile_2" passes, "2tile"
// and "a.b" don't.
bool IsPlainIdentifier(const TCHAR* Name)
{
    if (!Name) return false;
    const std::string_view Text(Name);
    if (Text.empty() || Text.size() > MaxIdentifierLength || (Text[0] >= '0' && Text[0] <= '9')) return false;
    return std::all_of(Text.begin(), Text.end(), [](char C) {
        return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == '_';
    });
}

// sqlite3_blob_read counts in int; a value never exceeds that, but a span may.
constexpr int64 MaxPieceBytes = INT_MAX;
} // namespace

FSQLiteBlobReader::~FSQLiteBlobReader()
{
    Close();
}

bool FSQLiteBlobReader::Open(FSQLiteDatabase& Database, const TCHAR* Table, const TCHAR* Column, int64 RowId)
{
    Close();
    if (!IsPlainIdentifier(Table) || !IsPlainIdentifier(Column))
    {
        LastError = "table and column must be plain identifiers";
        return false;
    }
    if (!Database.IsValid())
    {
        LastError = "database is not open";
        return false;
    }
    sqlite3_blob* NewHandle = nullptr;
    // The 0 asks for read-only access, and "main" leaves out attached and temporary databases.
    const int Result = sqlite3_blob_open(Database.Handle, "main", Table, Column, RowId, 0, &NewHandle);
    if (Result != SQLITE_OK)
    {
        LastError = FString::Printf("cannot open %s.%s of row %lld: %s", Table, Column, static_cast<long long>(RowId),
                                    sqlite3_errmsg(Database.Handle));
        sqlite3_blob_close(NewHandle);  // SQLite may hand back a handle even on failure
        return false;
    }
    Handle = NewHandle;
    Size = sqlite3_blob_bytes(Handle);
    LastError.clear();
    return true;
}

void FSQLiteBlobReader::Close()
{
    if (Handle) sqlite3_blob_close(Handle);
    Handle = nullptr;
    Size = 0;
}

bool FSQLiteBlobReader::Read(int64 Offset, std::span<uint8> Out)
{
    if (!Handle)
    {
        LastError = "no blob is open";
        return false;
    }
    // The order matters: once Offset is known to lie within 0 and Size, the subtraction can't go
    // negative and wrap. With 10 bytes stored, offset 8 allows 2 bytes but not 3.
    if (Offset < 0 || Offset > Size || Out.size() > uint64(Size - Offset))
    {
        LastError = FString::Printf("read of %zu bytes at %lld lies outside the %lld bytes stored", Out.size(),
                                    static_cast<long long>(Offset), static_cast<long long>(Size));
        return false;
    }
    for (size_t Done = 0; Done < Out.size();)
    {
        const int Piece = int(std::min<uint64>(Out.size() - Done, MaxPieceBytes));
        // The offset fits an int because Size itself came from one.
        const int Result = sqlite3_blob_read(Handle, Out.data() + Done, Piece, int(Offset + int64(Done)));
        if (Result != SQLITE_OK)
        {
            LastError = FString::Printf("blob read failed: %s", sqlite3_errstr(Result));
            return false;
        }
        Done += size_t(Piece);
    }
    return true;
}
