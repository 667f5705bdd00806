/*
 * Formats a key combination as NUL-terminated text in a buffer the caller provides. Modifiers come
 * first, then mouse buttons, then keys, each appended at a moving cursor. No buffer size is passed
 * in; the bound comes from cutting each piece to MaxPieceBytes, and with at most twelve pieces, 12
 * * MaxPieceBytes + 1 bytes suffice.
 */
#include "ZorvaneUI/KeyChord.h"

#include "ZorvaneUI/Utf8Text.h"

#include <cstring>
#include <string_view>

namespace ZV
{
namespace
{

// Appends up to MaxPieceBytes bytes of piece at cursor and returns the new end.
char* AppendPiece(char* cursor, std::string_view piece)
{
    const std::size_t length = Utf8PrefixLength(piece, KeyChord::MaxPieceBytes);
    // Copies no terminator; ToText() writes one after the last piece.
    std::memcpy(cursor, piece.data(), length);
    return cursor + length;
}

} // namespace

KeyChord::KeyChord(const std::string& key, bool shift, bool ctrl, bool alt)
    : Flags((shift ? Shift : 0u) | (ctrl ? Ctrl : 0u) | (alt ? Alt : 0u))
    , Key(key)
{
}

int KeyChord::ToText(char* buffer) const
{
    char* cursor = buffer;
    if (Flags & Alt)
        cursor = AppendPiece(cursor, "Alt + ");
    if (Flags & Ctrl)
        cursor = AppendPiece(cursor, "Ctrl + ");
    if (Flags & Shift)
        cursor = AppendPiece(cursor, "Shift + ");

    if (Flags & LeftMouse)
        cursor = AppendPiece(cursor, "LeftMouse");
    if (Flags & RightMouse)
        cursor = AppendPiece(cursor, "RightMouse");
    if (Flags & MiddleMouse)
        cursor = AppendPiece(cursor, "MiddleMouse");

    // SecondKey and Alternative are shown only alongside Key: Ctrl with "S" and alternative "F2"
    // gives "Ctrl + S / F2".
    if (!Key.empty())
    {
        if (Flags & (LeftMouse | MiddleMouse | RightMouse))
            cursor = AppendPiece(cursor, " + ");
        cursor = AppendPiece(cursor, Key);
        if (!SecondKey.empty())
        {
            cursor = AppendPiece(cursor, " + ");
            cursor = AppendPiece(cursor, SecondKey);
        }
        if (!Alternative.empty())
        {
            cursor = AppendPiece(cursor, " / ");
            cursor = AppendPiece(cursor, Alternative);
        }
    }
    *cursor = '\0';
    // The count includes the terminator, so "Ctrl + S" returns 9.
    return static_cast<int>(cursor - buffer) + 1;
}

} // namespace ZV
