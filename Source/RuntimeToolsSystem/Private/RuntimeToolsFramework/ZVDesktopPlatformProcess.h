#pragma once

// Finding and running an outside program with an argument vector, never through a shell, and
// capturing what it writes to its standard output.

#include "Containers/String.h"

#include <string>
#include <vector>

/** The full path of the first executable file called Name in the absolute folders of $PATH; empty when
    there is none. Empty and relative $PATH entries are skipped, so nothing runs from the current folder. */
FString FindDesktopExecutableOnPath(const FString& Name);

struct FZVDesktopProcessResult
{
    /** False when the program could not be started; SpawnError then holds the errno value. */
    bool bStarted = false;
    int SpawnError = 0;
    /** The exit code, or -1 when the program ended by a signal. */
    int ExitCode = -1;
    /** Standard output, at most MaxOutputBytes of it; bOutputTruncated tells that more was written. */
    std::string Output;
    bool bOutputTruncated = false;
};

/** Runs ExecutablePath with Arguments (after argv[0] = ExecutablePath) and the current environment,
    stdin from /dev/null and stderr inherited, waits for it to exit and returns its standard output.
    Blocks the calling thread until the program ends. */
FZVDesktopProcessResult RunDesktopProcess(const FString& ExecutablePath, const std::vector<std::string>& Arguments,
                                          size_t MaxOutputBytes);
