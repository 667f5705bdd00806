#pragma once

// A read position inside a blob that never moves past its end: every step checks the bytes left,
// with 64-bit sizes that cannot overflow.

#include "CoreTypes.h"

#include <cstring>

class FBlobCursor
{
public:
    FBlobCursor(const uint8* InData, int64 InSize) : Data(InData), Remaining(InData && InSize > 0 ? uint64(InSize) : 0) {}

    bool ReadU64(uint64& Out)
    {
        if (Remaining < sizeof(uint64))
        {
            return false;
        }
        std::memcpy(&Out, Data, sizeof(uint64));
        Advance(sizeof(uint64));
        return true;
    }

    /** Points Out at the next Count items of ItemBytes bytes and steps over them; false when they do
        not fit in the bytes left. */
    bool Take(uint64 Count, uint64 ItemBytes, const void*& Out)
    {
        if (ItemBytes != 0 && Count > Remaining / ItemBytes)
        {
            return false;
        }
        Out = Data;
        Advance(Count * ItemBytes);
        return true;
    }

private:
    void Advance(uint64 Bytes)
    {
        Data += Bytes;
        Remaining -= Bytes;
    }

    const uint8* Data;
    uint64 Remaining;
};
