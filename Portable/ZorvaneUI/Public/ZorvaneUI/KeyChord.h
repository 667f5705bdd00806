#pragma once

#include <cstdint>
#include <string>

namespace ZV
{

// A keyboard shortcut as a hotkey table shows it: modifier and mouse-button bits and up to three
// key names ("Key + SecondKey / Alternative").
struct KeyChord
{
    // Flag bits.
    static constexpr std::uint32_t LeftMouse = 1u << 0;
    static constexpr std::uint32_t MiddleMouse = 1u << 1;
    static constexpr std::uint32_t RightMouse = 1u << 2;
    static constexpr std::uint32_t Shift = 1u << 3;
    static constexpr std::uint32_t Ctrl = 1u << 4;
    static constexpr std::uint32_t Alt = 1u << 5;

    // Each piece of the text is cut to this many bytes.
    static constexpr int MaxPieceBytes = 16;
    // ToText needs a buffer of at least this many bytes: the longest text plus its terminator.
    static constexpr int TextBufferSize = 109;

    std::uint32_t Flags = 0;
    std::string Key;
    std::string SecondKey;
    std::string Alternative;

    KeyChord() = default;
    // Sets Key and the Shift, Ctrl and Alt bits; the other names stay empty.
    KeyChord(const std::string& key, bool shift, bool ctrl, bool alt);

    // Writes the chord's text, e.g. "Alt + Ctrl + RightMouse + W / Delete", and a terminating
    // zero into buffer, which must hold TextBufferSize bytes. Every piece is cut to
    // MaxPieceBytes bytes without splitting a UTF-8 character. Returns the text length plus one.
    int ToText(char* buffer) const;
};

} // namespace ZV
