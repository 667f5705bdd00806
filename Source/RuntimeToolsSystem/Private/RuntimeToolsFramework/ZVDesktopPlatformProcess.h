#pragma once

// Finding and running an outside program with an argument vector, never through a shell, and
// capturing what it writes to its standard output. The caller's thread never blocks on the
// program: the output pipe is read without blocking and the exit is polled, and the caller decides
// how to spend the time in between (the application keeps drawing its window).

#include "Containers/String.h"

#include <functional>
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
    /** The exit code, or -1 when the program ended by a signal (also when it was stopped because the
        wait ended before it did). */
    int ExitCode = -1;
    /** The signal that ended the program, 0 when it exited by itself. */
    int Signal = 0;
    /** Standard output, at most MaxOutputBytes of it; bOutputTruncated tells that more was written. */
    std::string Output;
    bool bOutputTruncated = false;
};

/** How the caller waits: it calls IsFinished repeatedly, doing its own work in between (drawing
    frames), and returns once IsFinished answered true or when it can wait no longer. */
using FZVDesktopProcessWait = std::function<void(const std::function<bool()>& IsFinished)>;

/** Waits by polling every few milliseconds, for callers without a frame loop. */
void WaitForDesktopProcessBySleeping(const std::function<bool()>& IsFinished);

/** Runs ExecutablePath with Arguments (after argv[0] = ExecutablePath) and the current environment,
    stdin from /dev/null and stderr inherited, and returns its standard output once it exited. The
    wait ends when the program itself exits, even when a program it started still holds the output
    open. When Wait returns before the program has ended, the program is terminated. */
FZVDesktopProcessResult RunDesktopProcess(const FString& ExecutablePath, const std::vector<std::string>& Arguments,
                                          size_t MaxOutputBytes, const FZVDesktopProcessWait& Wait);
