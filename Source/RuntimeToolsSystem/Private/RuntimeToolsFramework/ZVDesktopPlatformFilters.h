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

/** The filter's patterns for a file system that tells letter cases apart: each pattern as given,
    then in lower and in upper case where those differ ("*.obj" gives "*.obj", "*.OBJ"), so that
    BUNNY.OBJ is listed beside bunny.obj. No pattern appears twice. */
std::vector<FString> GetDesktopDialogPatternsInBothCases(const FZVDesktopDialogFilter& Filter);
