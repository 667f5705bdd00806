// The search-folder stack of the native-library loaders.

#include "DllDirectoryStack.h"

namespace
{
// A local static is built on first use, so a caller during static start-up finds a ready list.
std::vector<FString>& Stack()
{
    static std::vector<FString> Directories;
    return Directories;
}
} // namespace

void FDllDirectoryStack::Push(const FString& Directory)
{
    Stack().push_back(Directory);
}

bool FDllDirectoryStack::Pop(const FString& Directory)
{
    std::vector<FString>& Directories = Stack();
    for (auto It = Directories.rbegin(); It != Directories.rend(); ++It)
        if (*It == Directory)
        {
            // base() points one past the reverse iterator's element, hence the step first.
            Directories.erase(std::next(It).base());
            return true;
        }
    return false;
}

const std::vector<FString>& FDllDirectoryStack::Get()
{
    return Stack();
}
