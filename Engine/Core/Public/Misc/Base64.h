/*
 * Converts between bytes and text by packing three bytes into a 24-bit chunk and cutting it into
 * four 6-bit values. Encode maps those values to characters; Decode maps them back through ValueOf
 * and leaves through Fail on bad input. Nothing is kept between calls.
 */
#pragma once

// FBase64: the standard Base64 alphabet with padding (RFC 4648), for data addresses and wire
// formats. Decoding refuses characters outside the alphabet and misplaced padding; whitespace is
// not accepted either.

#include "Containers/String.h"

#include <cstdint>
#include <string_view>
#include <vector>

struct FBase64
{
    static FString Encode(const uint8_t* Data, size_t Size)
    {
        static constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        FString Out;
        // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
        Out.reserve((Size + 2) / 3 * 4);
        for (size_t i = 0; i < Size; i += 3)
        {
            // Missing bytes count as zero bits. The single byte 0x4D gives the chunk 0x4D0000,
            // whose top values 19 and 16 become "TQ", followed by "==".
            const uint32_t Chunk = uint32_t(Data[i]) << 16 | (i + 1 < Size ? uint32_t(Data[i + 1]) << 8 : 0) |
                                   (i + 2 < Size ? uint32_t(Data[i + 2]) : 0);
            Out += Alphabet[(Chunk >> 18) & 63];
            Out += Alphabet[(Chunk >> 12) & 63];
            Out += i + 1 < Size ? Alphabet[(Chunk >> 6) & 63] : '=';
            Out += i + 2 < Size ? Alphabet[Chunk & 63] : '=';
        }
        return Out;
    }
    static FString Encode(const std::vector<uint8_t>& Data) { return Encode(Data.data(), Data.size()); }

    /** False (Out emptied) for text that is not padded standard Base64. */
    static bool Decode(std::string_view Text, std::vector<uint8_t>& Out)
    {
        // Out is cleared and refilled while Text is still being read, so Text must not view Out's
        // storage.
        Out.clear();
        // Empty text passes this test, skips the loop and succeeds with an empty Out.
        if (Text.size() % 4 != 0)
            return false;
        Out.reserve(Text.size() / 4 * 3);
        for (size_t i = 0; i < Text.size(); i += 4)
        {
            uint32_t Chunk = 0;
            int Padding = 0;
            for (size_t j = 0; j < 4; ++j)
            {
                const int Value = ValueOf(Text[i + j]);
                // Padding counts only as the third or fourth character of the last group. Any
                // other '=' gets -1 from ValueOf and is refused, and so is a character after
                // padding, as in "TQ=A".
                const bool bPad = Text[i + j] == '=' && i + 4 == Text.size() && j >= 2;
                if (bPad)
                    ++Padding;
                else if (Value < 0 || Padding > 0)
                    return Fail(Out);
                Chunk = Chunk << 6 | uint32_t(bPad ? 0 : Value);
            }
            Out.push_back(uint8_t(Chunk >> 16));
            // One '=' leaves two bytes in the group and two leave one.
            if (Padding < 2)
                Out.push_back(uint8_t(Chunk >> 8));
            if (Padding < 1)
                Out.push_back(uint8_t(Chunk));
        }
        return true;
    }

private:
    static int ValueOf(char C)
    {
        if (C >= 'A' && C <= 'Z') return C - 'A';
        if (C >= 'a' && C <= 'z') return C - 'a' + 26;
        if (C >= '0' && C <= '9') return C - '0' + 52;
        if (C == '+') return 62;
        if (C == '/') return 63;
        return -1;
    }
    // Drops bytes already decoded from earlier groups, so a failure never leaves partial output.
    static bool Fail(std::vector<uint8_t>& Out)
    {
        Out.clear();
        return false;
    }
};
