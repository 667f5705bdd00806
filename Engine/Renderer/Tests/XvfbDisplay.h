#pragma once

// A private X server for window tests. Xvfb picks a free display itself (-displayfd), so tests
// running in parallel never share or steal one another's display. The server holds none of the
// test's files (its output pipe above all) and dies with the test, so a test that crashes fails at
// once instead of leaving the runner waiting on a pipe that a lingering server keeps open.

#include <climits>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

class FXvfbDisplay
{
public:
    FXvfbDisplay() = default;
    FXvfbDisplay(const FXvfbDisplay&) = delete;
    FXvfbDisplay& operator=(const FXvfbDisplay&) = delete;

    // Starts the server and points DISPLAY at it; false when there is no Xvfb or it did not come up.
    bool Start()
    {
        const char* Binary = "/usr/bin/Xvfb";
        int Pipe[2];
        if (access(Binary, X_OK) != 0 || pipe(Pipe) != 0)
        {
            return false;
        }
        const pid_t Parent = getpid();
        Pid = fork();
        if (Pid == 0)
        {
            close(Pipe[0]);
            DetachFromTest(Parent, Pipe[1]);
            const std::string Fd = std::to_string(Pipe[1]);
            execl(Binary, Binary, "-displayfd", Fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        close(Pipe[1]);
        // The server writes its display number and a newline once it accepts connections.
        std::string Number;
        char Ch = 0;
        while (Pid > 0 && read(Pipe[0], &Ch, 1) == 1 && Ch != '\n')
        {
            Number.push_back(Ch);
        }
        close(Pipe[0]);
        if (Number.empty())
        {
            return false;
        }
        setenv("DISPLAY", (":" + Number).c_str(), 1);
        return true;
    }

    ~FXvfbDisplay()
    {
        if (Pid > 0)
        {
            kill(Pid, SIGTERM);
            waitpid(Pid, nullptr, 0);
        }
    }

private:
    // In the child: killed when the test process ends, standard streams on /dev/null, every other
    // inherited descriptor but the display pipe closed.
    static void DetachFromTest(pid_t Parent, int DisplayFd)
    {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != Parent)
        {
            _exit(127);  // the test ended before the signal was armed
        }
        const int Null = open("/dev/null", O_RDWR);
        if (Null >= 0)
        {
            dup2(Null, STDIN_FILENO);
            dup2(Null, STDOUT_FILENO);
            dup2(Null, STDERR_FILENO);
            if (Null > STDERR_FILENO)
            {
                close(Null);
            }
        }
        if (DisplayFd > 3)
        {
            close_range(3, unsigned(DisplayFd - 1), 0);
        }
        close_range(unsigned(DisplayFd + 1), UINT_MAX, 0);
    }

    pid_t Pid = -1;
};
