#pragma once

// FSQLitePreparedStatement: one SQL statement compiled on an FSQLiteDatabase, with parameters
// bound by value. Parameters are numbered from 1 (as "?1" in the SQL) or named as written in the
// SQL (":Name", "@Name", "$Name", "?1"); result columns are numbered from 0 or found by name
// (ignoring ASCII case). A value bound to a parameter is always data, never SQL.

#include "Containers/String.h"

#include <concepts>
#include <cstddef>
#include <limits>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

struct sqlite3_stmt;
class FSQLiteDatabase;

enum class ESQLitePreparedStatementFlags : uint8
{
    None = 0,
    /** The statement is kept for a long time and run many times. */
    Persistent = 1,
};

enum class ESQLitePreparedStatementStepResult : uint8
{
    /** The step failed; the database's GetLastError tells why. */
    Error,
    /** A result row is current: read it with the column getters. */
    Row,
    /** The statement has run to its end. */
    Done,
};

/** The storage class of a value in a result row. */
enum class ESQLiteColumnType : uint8
{
    Null,
    Integer,
    Float,
    String,
    Blob,
};

class FSQLitePreparedStatement
{
public:
    FSQLitePreparedStatement() = default;
    /** Prepares the statement at once; check IsValid. */
    FSQLitePreparedStatement(FSQLiteDatabase& Database, const TCHAR* Statement,
                             ESQLitePreparedStatementFlags Flags = ESQLitePreparedStatementFlags::None);
    ~FSQLitePreparedStatement();
    FSQLitePreparedStatement(FSQLitePreparedStatement&& Other) noexcept;
    FSQLitePreparedStatement& operator=(FSQLitePreparedStatement&& Other) noexcept;
    FSQLitePreparedStatement(const FSQLitePreparedStatement&) = delete;
    FSQLitePreparedStatement& operator=(const FSQLitePreparedStatement&) = delete;

    /** Destroys any previous statement, then compiles exactly one SQL statement on the open
        database. Text after the first statement (other than white space, ';' and comments) is
        refused. False on failure, with the database's GetLastError set. */
    bool Create(FSQLiteDatabase& Database, const TCHAR* Statement,
                ESQLitePreparedStatementFlags Flags = ESQLitePreparedStatementFlags::None);
    /** Releases the statement; false when there was none. Closing the database does this too. */
    bool Destroy();
    bool IsValid() const { return Handle != nullptr; }

    /** Rewinds the statement so that it can run again; bindings are kept. */
    bool Reset();
    /** Sets every parameter back to NULL. */
    bool ClearBindings();

    // Bindings. Each returns false when the statement is not valid, the index is out of range
    // or the name is unknown. Integers are stored as 64-bit values; unsigned values above the
    // 64-bit signed range are refused. Bytes are copied unless bCopy is false, in which case the
    // caller keeps them alive and unchanged until the statement is reset, rebound or destroyed.
    // An empty byte span binds an empty blob (not NULL).
    template <std::integral T>
    bool SetBindingValueByIndex(int32 Index, T Value)
    {
        if constexpr (std::is_unsigned_v<T> && sizeof(T) >= sizeof(int64))
        {
            if (Value > static_cast<T>(std::numeric_limits<int64>::max())) return false;
        }
        return BindInt64(Index, static_cast<int64>(Value));
    }
    template <std::floating_point T>
    bool SetBindingValueByIndex(int32 Index, T Value) { return BindDouble(Index, static_cast<double>(Value)); }
    bool SetBindingValueByIndex(int32 Index, std::string_view Text) { return BindText(Index, Text); }
    /** A null pointer binds an empty text; bind nullptr itself for NULL. */
    bool SetBindingValueByIndex(int32 Index, const TCHAR* Text) { return BindText(Index, std::string_view(Text ? Text : "")); }
    bool SetBindingValueByIndex(int32 Index, std::span<const uint8> Bytes, bool bCopy = true) { return BindBlob(Index, Bytes, bCopy); }
    bool SetBindingValueByIndex(int32 Index, const std::vector<uint8>& Bytes, bool bCopy = true) { return BindBlob(Index, Bytes, bCopy); }
    bool SetBindingValueByIndex(int32 Index, std::nullptr_t) { return BindNull(Index); }
    /** Binds NULL. */
    bool SetBindingValueByIndex(int32 Index) { return BindNull(Index); }

    template <typename... ArgTypes>
    bool SetBindingValueByName(const TCHAR* Name, ArgTypes&&... Args)
    {
        const int32 Index = FindParameterIndex(Name);
        return Index > 0 && SetBindingValueByIndex(Index, std::forward<ArgTypes>(Args)...);
    }

    /** Runs the statement up to its next row or its end. */
    ESQLitePreparedStatementStepResult Step();
    /** Steps until the end, skipping any rows; true when it got there without an error. */
    bool Execute();

    // Column getters, on the current row. Each returns false (Out unchanged) when no row is
    // current, the column does not exist, or its value is NULL or of another storage class; an
    // integer is accepted where a floating-point value is asked for, text where bytes are. An
    // integer that does not fit T is refused rather than cut.
    template <std::integral T>
    bool GetColumnValueByIndex(int32 Index, T& Out) const
    {
        int64 Value = 0;
        if (!ReadInt64(Index, Value)) return false;
        if constexpr (std::is_same_v<T, bool>)
        {
            Out = Value != 0;
        }
        else
        {
            if (!std::in_range<T>(Value)) return false;
            Out = static_cast<T>(Value);
        }
        return true;
    }
    template <std::floating_point T>
    bool GetColumnValueByIndex(int32 Index, T& Out) const
    {
        double Value = 0;
        if (!ReadDouble(Index, Value)) return false;
        Out = static_cast<T>(Value);
        return true;
    }
    bool GetColumnValueByIndex(int32 Index, FString& Out) const { return ReadText(Index, Out); }
    bool GetColumnValueByIndex(int32 Index, std::vector<uint8>& Out) const { return ReadBlob(Index, Out); }

    template <typename T>
    bool GetColumnValueByName(const TCHAR* Name, T& Out) const
    {
        const int32 Index = FindColumnIndex(Name);
        return Index >= 0 && GetColumnValueByIndex(Index, Out);
    }

    int32 GetColumnCount() const;
    /** The result columns' names in order. */
    std::vector<FString> GetColumnNames() const;
    /** The storage class of the column's value in the current row; false without a row or column. */
    bool GetColumnTypeByIndex(int32 Index, ESQLiteColumnType& Out) const;
    bool GetColumnTypeByName(const TCHAR* Name, ESQLiteColumnType& Out) const;

    /** Position of a named parameter (1-based), 0 when unknown. */
    int32 FindParameterIndex(const TCHAR* Name) const;
    /** Position of a result column (0-based, first match ignoring ASCII case), INDEX_NONE when unknown. */
    int32 FindColumnIndex(const TCHAR* Name) const;

private:
    friend class FSQLiteDatabase;

    bool BindInt64(int32 Index, int64 Value);
    bool BindDouble(int32 Index, double Value);
    bool BindText(int32 Index, std::string_view Text);
    bool BindBlob(int32 Index, std::span<const uint8> Bytes, bool bCopy);
    bool BindNull(int32 Index);
    /** Records a failed binding's error on the database; returns whether Result means success. */
    bool CheckBind(int Result);

    bool ReadInt64(int32 Index, int64& Out) const;
    bool ReadDouble(int32 Index, double& Out) const;
    bool ReadText(int32 Index, FString& Out) const;
    bool ReadBlob(int32 Index, std::vector<uint8>& Out) const;
    /** The column's storage class when a row is current and the column exists. */
    bool ReadColumnType(int32 Index, ESQLiteColumnType& Out) const;

    /** Called by the database when it closes: the statement is released and forgets it. */
    void ReleaseForClose();
    void MoveFrom(FSQLitePreparedStatement& Other);

    FSQLiteDatabase* Database = nullptr;
    sqlite3_stmt* Handle = nullptr;
    bool bHasRow = false;
};
