#pragma once

// UDPConnection: one exchange channel with Meshmixer over loopback UDP: requests go to the send
// port on 127.0.0.1, replies are read on the receive port and taken only from 127.0.0.1 and the
// send port, with a bounded wait. And the probe that tells whether Meshmixer is running.

#include "MeshmixerCommands.h"

/** Where the live link talks; Meshmixer's own ports by default. */
struct FMeshmixerLinkSettings
{
    int32 SendPort = 45007;
    int32 ReceivePort = 45023;
    /** How long one exchange waits for Meshmixer's reply. */
    int32 ReplyTimeoutMs = 3000;

    static FMeshmixerLinkSettings& Get();
};

class UDPConnection
{
public:
    UDPConnection() = default;
    virtual ~UDPConnection();
    UDPConnection(const UDPConnection&) = delete;
    UDPConnection& operator=(const UDPConnection&) = delete;

    bool OpenSendSocket(int32 SendPort, int32 ReceivePort);
    /** Sends the list as one datagram and fills its results from the reply; false on a short send,
        no reply in time, or a reply that is refused. */
    bool SendAndReceive(FMeshmixerCommandList& List, int32 TimeoutMs = -1);
    void Close();
    bool IsConnected() const { return SendSocket >= 0 && ReceiveSocket >= 0; }

private:
    int SendSocket = -1;
    int ReceiveSocket = -1;
    int32 PeerPort = 0;
};

/** True when UDP 127.0.0.1 at the send port is held by another program. */
bool IsMeshmixerRunning();
