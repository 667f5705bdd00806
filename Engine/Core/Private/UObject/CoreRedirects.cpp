/*
 * Rewrites old object paths to new ones from a mutex-guarded, process-wide table that
 * AddRedirectList appends to and Reset empties. RedirectPath applies at most one redirect per call
 * and does not feed the result back in, and within one pass the earliest added match wins.
 */
#include "UObject/CoreRedirects.h"

#include <mutex>

namespace
{
struct FRedirectTable
{
    std::mutex Mutex;
    std::vector<FCoreRedirect> Redirects;

    static FRedirectTable& Get()
    {
        static FRedirectTable Table;
        return Table;
    }
};

bool StartsPackage(const FString& Path, const FString& Package)
{
    if (!Path.StartsWith(Package, ESearchCase::IgnoreCase))
    {
        return false;
    }
    // The match must end at a path boundary: "/Game/Old" covers "/Game/Old.Door" but not
    // "/Game/Older". The size test comes first so that the index stays inside the path.
    return Path.size() == Package.size() || Path[Package.size()] == '.' || Path[Package.size()] == '/' ||
           Path[Package.size()] == ':';
}
}

void FCoreRedirects::AddRedirectList(const std::vector<FCoreRedirect>& Redirects, const FString& OwnerName)
{
    (void)OwnerName;
    FRedirectTable& Table = FRedirectTable::Get();
    std::lock_guard Lock(Table.Mutex);
    Table.Redirects.insert(Table.Redirects.end(), Redirects.begin(), Redirects.end());
}

FString FCoreRedirects::RedirectPath(const FString& Path)
{
    FRedirectTable& Table = FRedirectTable::Get();
    std::lock_guard Lock(Table.Mutex);
    // Whole-path redirects go first, so a renamed object beats a redirect of its package.
    for (const FCoreRedirect& Redirect : Table.Redirects)
    {
        if (Redirect.Type != ECoreRedirectFlags::Type_Package && Path.Equals(Redirect.OldName, ESearchCase::IgnoreCase))
        {
            return Redirect.NewName;
        }
    }
    for (const FCoreRedirect& Redirect : Table.Redirects)
    {
        if (Redirect.Type == ECoreRedirectFlags::Type_Package && StartsPackage(Path, Redirect.OldName))
        {
            return Redirect.NewName + Path.Mid(Redirect.OldName.Len());
        }
    }
    return Path;
}

void FCoreRedirects::Reset()
{
    FRedirectTable& Table = FRedirectTable::Get();
    std::lock_guard Lock(Table.Mutex);
    Table.Redirects.clear();
}
