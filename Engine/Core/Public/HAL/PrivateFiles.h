#pragma once

// Whether a file holding a secret (an API key) can be trusted: only what this account alone
// controls is read, since anyone who can write the file, or replace it in its folder, could hand
// the program a key of their choosing or learn the one it saves.

#include "Containers/String.h"

struct FPrivateFiles
{
    /** Empty when Path is a regular file, not a link, owned by this account and writable by no one
        else, in a folder owned by this account (or the superuser) that no one else can write;
        otherwise the reason it is not, for the log. */
    static FString WhyNotPrivate(const FString& Path);
};
