/*
 * Plays the far end of the live link, so that tests need no running application. Construction
 * binds the sockets, writes the ports and a 300 ms reply time-out into the shared link settings
 * and starts a thread, so code under test has to read those settings after the fake exists. The
 * thread turns a datagram into commands, records them, hands them to the handler and sends the
 * bytes that come back, which handlers make with BuildReply. The handler and the delay function
 * run on that thread, so whatever they capture is shared with the test's own thread.
 */
#pragma once

// A stand-in for Meshmixer on loopback UDP: it decodes each request datagram into its scene
// commands and answers with the reply that the test's handler builds, from its own port or, when
// asked, from another one; the handler may also leave a request unanswered or answer it late. Free ports are picked per test, so tests can run side by side.

#include "MeshmixerConnection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// Text and Ints stay empty when the request carries no such block, since a zero length or count
// stands for the block's absence.
struct FFakeCommand
{
    int32 Code = 0;
    std::string Text;
    std::vector<int32> Ints;
};

/** One scene command's reply fields. */
struct FFakeResult
{
    bool bHasResult = false;
    std::string Text;
    std::vector<int32> Ints;
};

// Copies the value's bytes in the host's order, which is also how Decode and the tests read them
// back with memcpy.
inline void AppendI32(std::vector<uint8>& Out, int32 V)
{
    const auto* P = reinterpret_cast<const uint8*>(&V);
    Out.insert(Out.end(), P, P + 4);
}

/** A reply datagram of scene commands. */
inline std::vector<uint8> BuildReply(const std::vector<FFakeResult>& Results)
{
    // For example {true, "", {9}} becomes 80 bytes: the count 1 at offset 0, then 6, 0, 1 and the
    // text length 0 at 4 to 16, the int count 1 at 20, its byte count 4 at 24, the 9 at 28, and 48
    // zero bytes. Tests that damage a reply depend on these offsets.
    std::vector<uint8> Out;
    AppendI32(Out, int32(Results.size()));
    for (const FFakeResult& R : Results)
    {
        AppendI32(Out, 6);
        AppendI32(Out, 0);
        AppendI32(Out, R.bHasResult ? 1 : 0);
        AppendI32(Out, int32(R.Text.size()));
        if (!R.Text.empty())
        {
            AppendI32(Out, int32(R.Text.size()));
            Out.insert(Out.end(), R.Text.begin(), R.Text.end());
        }
        AppendI32(Out, int32(R.Ints.size()));
        if (!R.Ints.empty())
        {
            AppendI32(Out, int32(R.Ints.size() * 4));
            for (int32 V : R.Ints)
                AppendI32(Out, V);
        }
        Out.resize(Out.size() + 48, 0);
    }
    return Out;
}

// Port 0 lets the system pick a free port, which PortOf then reads back from the bound socket. A
// failed bind closes the socket and gives -1.
inline int BindLoopbackUdp(int Port)
{
    const int Socket = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in Address{};
    Address.sin_family = AF_INET;
    Address.sin_port = htons(uint16_t(Port));
    Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(Socket, reinterpret_cast<sockaddr*>(&Address), sizeof(Address)) != 0)
    {
        ::close(Socket);
        return -1;
    }
    return Socket;
}

inline int PortOf(int Socket)
{
    sockaddr_in Address{};
    socklen_t Length = sizeof(Address);
    ::getsockname(Socket, reinterpret_cast<sockaddr*>(&Address), &Length);
    return ntohs(Address.sin_port);
}

class FFakeMeshmixer
{
public:
    using FHandler = std::function<std::vector<uint8>(const std::vector<FFakeCommand>&)>;
    /** What the handler returns to leave a request unanswered. */
    static std::vector<uint8> NoReply() { return {}; }

    explicit FFakeMeshmixer(FHandler InHandler) : Handler(std::move(InHandler))
    {
        Socket = BindLoopbackUdp(0);
        const int Spare = BindLoopbackUdp(0);  // a free port for the application's replies
        // The spare socket serves only to learn a free number; it is closed again so that the
        // application can bind that port itself.
        ReplyPort = PortOf(Spare);
        ::close(Spare);
        FMeshmixerLinkSettings& Settings = FMeshmixerLinkSettings::Get();
        Settings.SendPort = PortOf(Socket);
        Settings.ReceivePort = ReplyPort;
        Settings.ReplyTimeoutMs = 300;
        // Started last, because Serve uses Socket and ReplyPort from its first rounds on.
        Thread = std::thread([this] { Serve(); });
    }
    ~FFakeMeshmixer()
    {
        // Serve sees the flag after its 20 ms poll, or once the handler and delay it is busy with
        // are done. The join has to precede the close, as the thread still uses the socket until
        // then.
        bStop = true;
        Thread.join();
        ::close(Socket);
    }

    bool bReplyFromOtherPort = false;
    bool bSilent = false;
    /** How many milliseconds to wait before answering a request; no wait when unset. */
    std::function<int(const std::vector<FFakeCommand>&)> DelayMs;
    std::atomic<int> Requests{0};
    std::vector<std::vector<FFakeCommand>> Received;

private:
    static std::vector<FFakeCommand> Decode(const uint8* Data, size_t Size)
    {
        // A field beyond the datagram's end reads as 0 while Pos still advances, so bytes left in
        // the buffer by an earlier, longer request are not taken for counts or codes.
        auto Read = [&](size_t& Pos) {
            int32 V = 0;
            if (Pos + 4 <= Size)
                std::memcpy(&V, Data + Pos, 4);
            Pos += 4;
            return V;
        };
        size_t Pos = 0;
        std::vector<FFakeCommand> Commands(size_t(std::max(0, Read(Pos))));
        for (FFakeCommand& C : Commands)
        {
            Read(Pos);  // kind 6
            C.Code = Read(Pos);
            if (const int32 Length = Read(Pos); Length > 0)
            {
                // The text length is sent twice; this skips the second copy, as the read in the
                // int block below skips the byte count.
                Read(Pos);
                C.Text.assign(reinterpret_cast<const char*>(Data + Pos), size_t(Length));
                Pos += size_t(Length);
            }
            if (const int32 Count = Read(Pos); Count > 0)
            {
                Read(Pos);
                for (int32 i = 0; i < Count; ++i)
                    C.Ints.push_back(Read(Pos));
            }
            Pos += 48;
        }
        return Commands;
    }

    void Serve()
    {
        std::vector<uint8> Buffer(65536);
        while (!bStop)
        {
            pollfd Wait{Socket, POLLIN, 0};
            if (::poll(&Wait, 1, 20) <= 0)
                continue;
            const ssize_t Got = ::recv(Socket, Buffer.data(), Buffer.size(), 0);
            if (Got < 0)
                continue;
            ++Requests;
            const std::vector<FFakeCommand> Commands = Decode(Buffer.data(), size_t(Got));
            Received.push_back(Commands);
            if (bSilent)
                continue;
            const std::vector<uint8> Reply = Handler(Commands);
            // The handler has already run here, so its effects on a test's scene remain although
            // no answer goes out. bSilent, in contrast, skips the handler.
            if (Reply.empty())
                continue;
            // The sleep holds up the one serving thread, so later requests queue in the socket and
            // are answered in the order they came.
            if (DelayMs)
                std::this_thread::sleep_for(std::chrono::milliseconds(DelayMs(Commands)));
            sockaddr_in To{};
            To.sin_family = AF_INET;
            To.sin_port = htons(uint16_t(ReplyPort));
            To.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            // A fresh socket gives the datagram another source port while its bytes and
            // destination stay right, so the sender is the only ground for refusing it.
            const int From = bReplyFromOtherPort ? BindLoopbackUdp(0) : Socket;
            ::sendto(From, Reply.data(), Reply.size(), 0, reinterpret_cast<sockaddr*>(&To), sizeof(To));
            if (From != Socket)
                ::close(From);
        }
    }

    FHandler Handler;
    int Socket = -1;
    int ReplyPort = 0;
    std::atomic<bool> bStop{false};
    std::thread Thread;
};
