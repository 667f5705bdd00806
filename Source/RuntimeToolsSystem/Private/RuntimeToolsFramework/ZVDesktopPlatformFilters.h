#pragma once

// File-type filters of the desktop-dialog syntax: descriptions and pattern lists alternating,
// separated by "|", the patterns of one list separated by ";" ("OBJ File (*.obj)|*.obj").

#include "Containers/String.h"

#include <vector>

struct FZVDesktopDialogFilter
{
    FString Description;
    std::vector<FString> Patterns;  // trimmed, none empty
};

/** The filters in order. Empty pieces are dropped; an odd count of pieces gives no filters at all. */
std::vector<FZVDesktopDialogFilter> ParseDesktopDialogFilters(const FString& FileTypes);

/** The extension a save dialog adds to a name without one: the chosen filter's first pattern after its
    first '*' (".obj" for "*.obj"); empty for "*.*", a pattern without '*', or an index naming no filter. */
FString GetDesktopDialogFilterExtension(const std::vector<FZVDesktopDialogFilter>& Filters, int32 FilterIndex);
