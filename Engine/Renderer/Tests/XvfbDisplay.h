#pragma once

// A private X server for window tests. Xvfb picks a free display itself (-displayfd), so tests
// running in parallel never share or steal one another's display.

#include <csignal>
#include <cstdlib>
#include <string>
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
        Pid = fork();
        if (Pid == 0)
        {
            close(Pipe[0]);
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
    pid_t Pid = -1;
};
