#pragma once

// UDPConnection: one exchange channel with Meshmixer over loopback UDP: requests go to the send
// port on 127.0.0.1, replies are read on the receive port and taken only from 127.0.0.1 and the
// send port, with a bounded wait. Replies carry no request number, so the channel keeps them in
// step: datagrams queued before a request are dropped, a reply that does not fit the request is
// not its answer, and after a time-out the late reply is awaited (briefly) and dropped before the
// next request goes out. One operation has one deadline that bounds all its exchanges. And the
// probe that tells whether Meshmixer is running.

#include "MeshmixerCommands.h"

#include <sys/types.h>

#include <chrono>

/** Where the live link talks; Meshmixer's own ports by default. */
struct FMeshmixerLinkSettings
{
    int32 SendPort = 45007;
    int32 ReceivePort = 45023;
    /** How long one exchange waits for Meshmixer's reply. */
    int32 ReplyTimeoutMs = 3000;
    /** How long one operation (all its exchanges) may take. */
    int32 OperationTimeoutMs = 60000;

    static FMeshmixerLinkSettings& Get();
};

class UDPConnection
{
public:
    UDPConnection() = default;
    virtual ~UDPConnection();
    UDPConnection(const UDPConnection&) = delete;
    UDPConnection& operator=(const UDPConnection&) = delete;

    /** Opens both sockets; the operation's deadline starts now. */
    bool OpenSendSocket(int32 SendPort, int32 ReceivePort);
    /** Sends the list as one datagram and fills its results from its reply; false on a short send,
        or no fitting reply in time (the reply time-out, and never past the operation's deadline). */
    bool SendAndReceive(FMeshmixerCommandList& List, int32 TimeoutMs = -1);
    /** Whether the operation's deadline has passed. */
    bool IsPastDeadline() const;
    void Close();
    bool IsConnected() const { return SendSocket >= 0 && ReceiveSocket >= 0; }

private:
    /** Waits for one datagram from the peer until Deadline; its size, or -1. */
    ssize_t ReceiveFromPeer(std::vector<uint8>& Buffer, std::chrono::steady_clock::time_point Deadline);
    /** Drops the late reply of a timed-out exchange (waiting for it a little) and whatever is queued. */
    void CatchUp();

    int SendSocket = -1;
    int ReceiveSocket = -1;
    int32 PeerPort = 0;
    std::chrono::steady_clock::time_point Deadline;
    /** Replies still owed by Meshmixer for exchanges that timed out. */
    int32 LateReplies = 0;
};

/** True when UDP 127.0.0.1 at the send port is held by another program. */
bool IsMeshmixerRunning();
