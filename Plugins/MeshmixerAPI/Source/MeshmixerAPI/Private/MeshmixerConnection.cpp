// The loopback UDP channel and the running probe. Replies are read with poll() and a time-out,
// and only datagrams from 127.0.0.1 and the port the request went to are taken; others (any
// other program on the machine), and peer datagrams that do not answer the request, are dropped
// while the wait goes on.

#include "MeshmixerConnection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace
{
// The cast keeps the low 16 bits of the port, so ports must lie in 0 to 65535; port and address
// are stored in network byte order, as the socket calls expect.
sockaddr_in LoopbackAddress(int32 Port)
{
    sockaddr_in Address{};
    Address.sin_family = AF_INET;
    Address.sin_port = htons(uint16_t(Port));
    Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return Address;
}

void CloseSocket(int& Socket)
{
    // A negative descriptor means there is no socket. Setting it back to -1 makes a second close
    // do nothing and turns IsConnected false.
    if (Socket >= 0)
        ::close(Socket);
    Socket = -1;
}
} // namespace

FMeshmixerLinkSettings& FMeshmixerLinkSettings::Get()
{
    // One instance for the whole process, made at the first call. It is handed out by reference,
    // so a changed time-out applies from the next exchange on, but a changed port needs the link
    // to be opened again.
    static FMeshmixerLinkSettings Settings;
    return Settings;
}

UDPConnection::~UDPConnection()
{
    Close();
}

bool UDPConnection::OpenSendSocket(int32 SendPort, int32 ReceivePort)
{
    // Reopening an open channel must first give back its old descriptors, which the next two lines
    // overwrite.
    Close();
    SendSocket = ::socket(AF_INET, SOCK_DGRAM, 0);
    ReceiveSocket = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (SendSocket < 0 || ReceiveSocket < 0)
    {
        std::fprintf(stderr, "[UDPConnection::OpenSendSocket] Could not create socket!\n");
        Close();
        return false;
    }
    PeerPort = SendPort;
    Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(FMeshmixerLinkSettings::Get().OperationTimeoutMs);
    LateReplies = 0;
    const sockaddr_in Local = LoopbackAddress(ReceivePort);
    if (::bind(ReceiveSocket, reinterpret_cast<const sockaddr*>(&Local), sizeof(Local)) != 0)
    {
        Close();
        return false;
    }
    return true;
}

bool UDPConnection::IsPastDeadline() const
{
    return std::chrono::steady_clock::now() >= Deadline;
}

// Foreign datagrams restart the loop but not the clock: Until is a fixed point in time, so noise
// from other programs cannot stretch the wait.
ssize_t UDPConnection::ReceiveFromPeer(std::vector<uint8>& Buffer, std::chrono::steady_clock::time_point Until)
{
    for (;;)
    {
        // The cast rounds towards zero, so an Until that passed less than a millisecond ago gives
        // 0, not a negative number. poll() then looks once without waiting, which is what the
        // draining loop in CatchUp relies on.
        const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(Until - std::chrono::steady_clock::now()).count();
        pollfd Wait{ReceiveSocket, POLLIN, 0};
        if (Left < 0 || ::poll(&Wait, 1, int(Left)) <= 0)
            return -1;
        sockaddr_in From{};
        socklen_t FromLength = sizeof(From);
        const ssize_t Received =
            ::recvfrom(ReceiveSocket, Buffer.data(), Buffer.size(), 0, reinterpret_cast<sockaddr*>(&From), &FromLength);
        if (Received < 0)
        {
            std::printf("recvfrom() failed with error code : %d\n", errno);
            return -1;
        }
        if (From.sin_addr.s_addr == htonl(INADDR_LOOPBACK) && ntohs(From.sin_port) == PeerPort)
            return Received;
    }
}

void UDPConnection::CatchUp()
{
    // Larger than the largest UDP payload, so a datagram is not cut short.
    std::vector<uint8> Buffer(65536);
    const auto Now = std::chrono::steady_clock::now();
    // One limit covers all owed replies together: with three owed and a 3000 ms time-out, the wait
    // is still at most 3000 ms, not 9000.
    const auto Until = std::min(Deadline, Now + std::chrono::milliseconds(FMeshmixerLinkSettings::Get().ReplyTimeoutMs));
    for (; LateReplies > 0; --LateReplies)
        if (ReceiveFromPeer(Buffer, Until) < 0)
            break;  // never coming: Meshmixer dropped it
    LateReplies = 0;
    // Empty datagrams return 0 and are dropped too; -1 ends the loop.
    while (ReceiveFromPeer(Buffer, std::chrono::steady_clock::now()) >= 0)
    {
    }
}

bool UDPConnection::SendAndReceive(FMeshmixerCommandList& List, int32 TimeoutMs)
{
    if (!IsConnected() || IsPastDeadline())
        return false;
    if (TimeoutMs < 0)
        TimeoutMs = FMeshmixerLinkSettings::Get().ReplyTimeoutMs;
    CatchUp();
    const std::vector<uint8> Request = List.Pack();
    const sockaddr_in Peer = LoopbackAddress(PeerPort);
    const ssize_t Sent = ::sendto(SendSocket, Request.data(), Request.size(), 0, reinterpret_cast<const sockaddr*>(&Peer), sizeof(Peer));
    // The size is cast to signed so that the -1 of a failed sendto() compares as smaller.
    if (Sent < ssize_t(Request.size()))
        return false;

    std::vector<uint8> Reply(65536);
    const auto Until = std::min(Deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs));
    for (;;)
    {
        const ssize_t Received = ReceiveFromPeer(Reply, Until);
        if (Received < 0)
        {
            ++LateReplies;  // Meshmixer did not answer in time; its answer may still come
            return false;
        }
        // An empty datagram counts as an answer and leaves the results untouched. ParseReply
        // changes nothing when it refuses a reply, so the same list can be tried against the next
        // datagram.
        if (Received == 0 || List.ParseReply(std::span<const uint8>(Reply.data(), size_t(Received))))
            return true;
    }
}

void UDPConnection::Close()
{
    CloseSocket(SendSocket);
    CloseSocket(ReceiveSocket);
}

bool IsMeshmixerRunning()
{
    int Probe = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (Probe < 0)
    {
        std::fprintf(stderr, "socket creation failed: %s\n", std::strerror(errno));
        return false;
    }
    const sockaddr_in Address = LoopbackAddress(FMeshmixerLinkSettings::Get().SendPort);
    const bool bBound = ::bind(Probe, reinterpret_cast<const sockaddr*>(&Address), sizeof(Address)) == 0;
    ::close(Probe);
    // Nothing is sent: a bind that fails is taken to mean that the port is already held. The probe
    // socket is closed first, so the port is not kept by this check.
    return !bBound;
}
