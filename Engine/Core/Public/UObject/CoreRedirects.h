#pragma once

// Core redirects: old object paths that resolve to new ones, so that references saved under a
// former class or package name still find their object.

#include "Containers/String.h"

#include <vector>

enum class ECoreRedirectFlags : uint8
{
    Type_Object,
    Type_Class,
    Type_Struct,
    Type_Enum,
    /** Renames a whole package: every path under the old package moves to the new one. */
    Type_Package,
};

struct FCoreRedirect
{
    FCoreRedirect(ECoreRedirectFlags InType, FString InOldName, FString InNewName)
        : Type(InType), OldName(std::move(InOldName)), NewName(std::move(InNewName))
    {
    }
    ECoreRedirectFlags Type;
    FString OldName;
    FString NewName;
};

struct FCoreRedirects
{
    /** Adds the redirects under an owner name (for diagnostics). */
    static void AddRedirectList(const std::vector<FCoreRedirect>& Redirects, const FString& OwnerName);
    /** The path an old path leads to: an exact match of a non-package redirect first (ignoring ASCII case),
        else the first package redirect whose old package starts the path; the path itself otherwise. */
    static FString RedirectPath(const FString& Path);
    /** Removes every redirect (tests). */
    static void Reset();
};
