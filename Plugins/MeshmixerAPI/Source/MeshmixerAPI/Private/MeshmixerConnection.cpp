// The loopback UDP channel and the running probe. Replies are read with poll() and a time-out,
// and only datagrams from 127.0.0.1 and the port the request went to are taken; others (any
// other program on the machine) are dropped while the wait goes on.

#include "MeshmixerConnection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace
{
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
    if (Socket >= 0)
        ::close(Socket);
    Socket = -1;
}
} // namespace

FMeshmixerLinkSettings& FMeshmixerLinkSettings::Get()
{
    static FMeshmixerLinkSettings Settings;
    return Settings;
}

UDPConnection::~UDPConnection()
{
    Close();
}

bool UDPConnection::OpenSendSocket(int32 SendPort, int32 ReceivePort)
{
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
    const sockaddr_in Local = LoopbackAddress(ReceivePort);
    if (::bind(ReceiveSocket, reinterpret_cast<const sockaddr*>(&Local), sizeof(Local)) != 0)
    {
        Close();
        return false;
    }
    return true;
}

bool UDPConnection::SendAndReceive(FMeshmixerCommandList& List, int32 TimeoutMs)
{
    if (!IsConnected())
        return false;
    if (TimeoutMs < 0)
        TimeoutMs = FMeshmixerLinkSettings::Get().ReplyTimeoutMs;
    const std::vector<uint8> Request = List.Pack();
    const sockaddr_in Peer = LoopbackAddress(PeerPort);
    const ssize_t Sent = ::sendto(SendSocket, Request.data(), Request.size(), 0, reinterpret_cast<const sockaddr*>(&Peer), sizeof(Peer));
    if (Sent < ssize_t(Request.size()))
        return false;

    std::vector<uint8> Reply(65536);
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
    for (;;)
    {
        const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - std::chrono::steady_clock::now()).count();
        pollfd Wait{ReceiveSocket, POLLIN, 0};
        if (Left <= 0 || ::poll(&Wait, 1, int(Left)) <= 0)
            return false;  // Meshmixer did not answer in time
        sockaddr_in From{};
        socklen_t FromLength = sizeof(From);
        const ssize_t Received =
            ::recvfrom(ReceiveSocket, Reply.data(), Reply.size(), 0, reinterpret_cast<sockaddr*>(&From), &FromLength);
        if (Received < 0)
        {
            std::printf("recvfrom() failed with error code : %d\n", errno);
            return false;
        }
        if (From.sin_addr.s_addr != htonl(INADDR_LOOPBACK) || ntohs(From.sin_port) != PeerPort)
            continue;
        return Received == 0 || List.ParseReply(Reply.data(), size_t(Received));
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
    return !bBound;
}
