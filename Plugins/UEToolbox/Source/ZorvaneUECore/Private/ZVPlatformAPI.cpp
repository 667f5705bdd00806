/*
 * Gives the default answers to the platform's file and folder dialogs: each opens nothing, leaves
 * its output arguments untouched and returns false.
 */
#include "ZVPlatformAPI.h"

bool FZVDefaultPlatformAPI::OpenFileDialog(const FString&, const FString&, const FString&, const FString&,
                                           std::vector<FString>&, int32&, uint32)
{
    return false;
}

bool FZVDefaultPlatformAPI::SaveFileDialog(const FString&, const FString&, const FString&, const FString&, FString&)
{
    return false;
}

bool FZVDefaultPlatformAPI::SelectFolderDialog(const FString&, const FString&, FString&)
{
    return false;
}
