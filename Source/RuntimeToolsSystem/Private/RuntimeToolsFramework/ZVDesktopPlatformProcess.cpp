#include "ZVDesktopPlatformProcess.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
bool IsExecutableFile(const std::string& Path)
{
    struct stat Info;
    return ::stat(Path.c_str(), &Info) == 0 && S_ISREG(Info.st_mode) && ::access(Path.c_str(), X_OK) == 0;
}

// Child side of the pipe and /dev/null as the child's stdin and stdout; other descriptors of ours are
// close-on-exec.
bool PrepareFileActions(posix_spawn_file_actions_t& Actions, int WriteFd)
{
    return posix_spawn_file_actions_addopen(&Actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0) == 0
        && posix_spawn_file_actions_adddup2(&Actions, WriteFd, STDOUT_FILENO) == 0;
}

// A started program: its pid and the read end of its output pipe (non-blocking).
class FRunningProcess
{
public:
    FRunningProcess(pid_t InChild, int InReadFd, size_t InMaxBytes, FZVDesktopProcessResult& InResult)
        : Child(InChild), ReadFd(InReadFd), MaxBytes(InMaxBytes), Result(InResult)
    {
    }
    ~FRunningProcess() { ::close(ReadFd); }

    /** Takes what the program wrote so far and reaps it when it has exited; true once it has. */
    bool Poll()
    {
        if (bExited)
        {
            return true;
        }
        ReadAvailable();
        int Status = 0;
        const pid_t Reaped = ::waitpid(Child, &Status, WNOHANG);
        if (Reaped == Child || (Reaped < 0 && errno != EINTR))
        {
            // What the program wrote before it exited is in the pipe now.
            ReadAvailable();
            Result.ExitCode = Reaped == Child && WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
            Result.Signal = Reaped == Child && WIFSIGNALED(Status) ? WTERMSIG(Status) : 0;
            bExited = true;
        }
        return bExited;
    }

    /** Ends a program that outlived the wait, and reaps it. */
    void Terminate()
    {
        if (bExited)
        {
            return;
        }
        // A second to close its window, then no more.
        ::kill(Child, SIGTERM);
        int Status = 0;
        pid_t Reaped = 0;
        for (int Attempt = 0; Attempt < 100 && (Reaped = ::waitpid(Child, &Status, WNOHANG)) == 0; ++Attempt)
        {
            ::poll(nullptr, 0, 10);
        }
        if (Reaped == 0)
        {
            ::kill(Child, SIGKILL);
            while (::waitpid(Child, &Status, 0) < 0 && errno == EINTR)
            {
            }
        }
        Result.ExitCode = -1;
        Result.Signal = SIGTERM;
        bExited = true;
    }

private:
    // Reads until the pipe is empty for now, keeping at most MaxBytes; the rest is drained so the
    // program never blocks on a full pipe.
    void ReadAvailable()
    {
        char Buffer[4096];
        while (!bPipeClosed)
        {
            const ssize_t Count = ::read(ReadFd, Buffer, sizeof(Buffer));
            if (Count < 0 && errno == EINTR)
            {
                continue;
            }
            if (Count == 0 || (Count < 0 && errno != EAGAIN && errno != EWOULDBLOCK))
            {
                bPipeClosed = true;
            }
            if (Count <= 0)
            {
                return;
            }
            const size_t Room = MaxBytes - Result.Output.size();
            const size_t Kept = static_cast<size_t>(Count) < Room ? static_cast<size_t>(Count) : Room;
            Result.Output.append(Buffer, Kept);
            Result.bOutputTruncated |= Kept < static_cast<size_t>(Count);
        }
    }

    pid_t Child;
    int ReadFd;
    size_t MaxBytes;
    FZVDesktopProcessResult& Result;
    bool bExited = false;
    bool bPipeClosed = false;
};
}

FString FindDesktopExecutableOnPath(const FString& Name)
{
    const char* PathVariable = std::getenv("PATH");
    if (!PathVariable || Name.IsEmpty() || Name.find('/') != std::string::npos)
    {
        return FString();
    }
    const FString Folders(PathVariable);
    std::vector<FString> Entries;
    Folders.ParseIntoArray(Entries, ":", true);
    for (const FString& Folder : Entries)
    {
        if (Folder.front() != '/')
        {
            continue;
        }
        const FString Candidate = Folder / Name;
        if (IsExecutableFile(Candidate))
        {
            return Candidate;
        }
    }
    return FString();
}

void WaitForDesktopProcessBySleeping(const std::function<bool()>& IsFinished)
{
    while (!IsFinished())
    {
        ::poll(nullptr, 0, 10);
    }
}

FZVDesktopProcessResult RunDesktopProcess(const FString& ExecutablePath, const std::vector<std::string>& Arguments,
                                          size_t MaxOutputBytes, const FZVDesktopProcessWait& Wait)
{
    FZVDesktopProcessResult Result;
    int Pipe[2];
    if (::pipe2(Pipe, O_CLOEXEC) != 0)
    {
        Result.SpawnError = errno;
        return Result;
    }
    // Only our end reads without blocking; the program's end stays an ordinary blocking descriptor.
    ::fcntl(Pipe[0], F_SETFL, ::fcntl(Pipe[0], F_GETFL) | O_NONBLOCK);

    std::vector<char*> Argv;
    Argv.reserve(Arguments.size() + 2);
    Argv.push_back(const_cast<char*>(ExecutablePath.c_str()));
    for (const std::string& Argument : Arguments)
    {
        Argv.push_back(const_cast<char*>(Argument.c_str()));
    }
    Argv.push_back(nullptr);

    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    pid_t Child = -1;
    int Error = PrepareFileActions(Actions, Pipe[1]) ? 0 : ENOMEM;
    if (Error == 0)
    {
        Error = posix_spawn(&Child, ExecutablePath.c_str(), &Actions, nullptr, Argv.data(), environ);
    }
    posix_spawn_file_actions_destroy(&Actions);
    ::close(Pipe[1]);
    if (Error != 0)
    {
        ::close(Pipe[0]);
        Result.SpawnError = Error;
        return Result;
    }

    Result.bStarted = true;
    FRunningProcess Process(Child, Pipe[0], MaxOutputBytes, Result);
    const std::function<bool()> IsFinished = [&Process] { return Process.Poll(); };
    if (Wait)
    {
        Wait(IsFinished);
    }
    else
    {
        WaitForDesktopProcessBySleeping(IsFinished);
    }
    if (!Process.Poll())
    {
        Process.Terminate();
    }
    return Result;
}
