// File names written inside model files ("mtllib", "map_Kd", glTF image uris) are outside input: they
// are followed only to regular files inside the model's own folder tree.

#include "Tools/ZVMeshImportUtils.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace
{
bool IsInsideTree(const fs::path& Root, const fs::path& Candidate)
{
    auto RootIt = Root.begin();
    auto It = Candidate.begin();
    for (; RootIt != Root.end(); ++RootIt, ++It)
    {
        if (RootIt->empty()) continue; // a trailing separator
        if (It == Candidate.end() || *It != *RootIt) return false;
    }
    return true;
}

/** The canonical path of Candidate when it is a regular file inside Root, else empty. */
fs::path AcceptFile(const fs::path& Root, const fs::path& Candidate)
{
    std::error_code Error;
    const fs::path Canonical = fs::canonical(Candidate, Error);
    if (Error || !fs::is_regular_file(Canonical, Error) || Error) return {};
    return IsInsideTree(Root, Canonical) ? Canonical : fs::path();
}
} // namespace

FString ZVMeshImportUtils::ResolveReferencedFile(const FString& ModelFolder, const FString& ReferringFolder, const FString& Written)
{
    if (Written.empty()) return FString();
    // A model opened by a bare relative name ("chair.obj") lives in the current folder, where its
    // buffers are read from too.
    const fs::path ModelPath = ModelFolder.empty() ? fs::path(".") : fs::path(ModelFolder.c_str());
    std::error_code Error;
    const fs::path Root = fs::canonical(ModelPath, Error);
    if (Error) return FString();
    const fs::path Referring = ReferringFolder.empty() ? ModelPath : fs::path(ReferringFolder.c_str());

    // Files written on other systems often separate folders with backslashes.
    FString Slashed = Written;
    std::replace(Slashed.begin(), Slashed.end(), '\\', '/');
    const fs::path AsWritten(Slashed.c_str());
    const fs::path BareName = AsWritten.filename();

    std::vector<fs::path> Candidates;
    Candidates.push_back(AsWritten.is_absolute() ? AsWritten : Referring / AsWritten);
    if (!BareName.empty())
    {
        Candidates.push_back(Referring / BareName);
        Candidates.push_back(ModelPath / BareName);
    }
    for (const fs::path& Candidate : Candidates)
    {
        const fs::path Accepted = AcceptFile(Root, Candidate);
        if (!Accepted.empty()) return Accepted.string();
    }
    return FString();
}
