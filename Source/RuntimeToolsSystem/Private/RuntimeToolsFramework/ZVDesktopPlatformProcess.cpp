#include "ZVDesktopPlatformProcess.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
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

// Reads the pipe until the writer closes it, keeping at most MaxBytes; the rest is drained so the
// child never blocks on a full pipe.
void ReadAll(int Fd, size_t MaxBytes, FZVDesktopProcessResult& Result)
{
    char Buffer[4096];
    for (;;)
    {
        const ssize_t Count = ::read(Fd, Buffer, sizeof(Buffer));
        if (Count < 0 && errno == EINTR)
        {
            continue;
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

int WaitForExit(pid_t Child)
{
    int Status = 0;
    while (::waitpid(Child, &Status, 0) < 0)
    {
        if (errno != EINTR)
        {
            return -1;
        }
    }
    return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
}

// Child side of the pipe and /dev/null as the child's stdin and stdout; other descriptors of ours are
// close-on-exec.
bool PrepareFileActions(posix_spawn_file_actions_t& Actions, int WriteFd)
{
    return posix_spawn_file_actions_addopen(&Actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0) == 0
        && posix_spawn_file_actions_adddup2(&Actions, WriteFd, STDOUT_FILENO) == 0;
}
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

FZVDesktopProcessResult RunDesktopProcess(const FString& ExecutablePath, const std::vector<std::string>& Arguments,
                                          size_t MaxOutputBytes)
{
    FZVDesktopProcessResult Result;
    int Pipe[2];
    if (::pipe2(Pipe, O_CLOEXEC) != 0)
    {
        Result.SpawnError = errno;
        return Result;
    }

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
    ReadAll(Pipe[0], MaxOutputBytes, Result);
    ::close(Pipe[0]);
    Result.ExitCode = WaitForExit(Child);
    return Result;
}
