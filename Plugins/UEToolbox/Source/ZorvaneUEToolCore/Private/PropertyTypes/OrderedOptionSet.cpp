/*
 * Keeps options in the order given, duplicates included; replacing the list notifies listeners,
 * appending to it does not.
 */
#include "PropertyTypes/OrderedOptionSet.h"

#include "UObject/Reflection.h"

BEGIN_STRUCT(FZVOrderedOptionSet, "ZorvaneUEToolCore")
END_STRUCT()

void FZVOrderedOptionSet::AddOptions(const std::vector<FString>& Strings)
{
    Options.insert(Options.end(), Strings.begin(), Strings.end());
}

void FZVOrderedOptionSet::SetOptions(const std::vector<FString>& Strings)
{
    Options = Strings;
    OnOptionsChanged.Broadcast();
}
