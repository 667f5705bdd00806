// Packing of command lists and parsing of Meshmixer's replies. The reader checks every count
// against what is left of the datagram and against the field it fills; one failed check refuses
// the whole reply, so a malformed or hostile datagram never writes past a record or half-applies.
// A reply is checked whole before it is applied, so parsing allocates nothing: a reply answers at
// most the commands that were sent, and their records already exist.

#include "MeshmixerCommands.h"

#include <cstring>

namespace
{
class FWriter
{
public:
    void I32(int32 V) { Bytes(&V, 4); }
    void F32(float V) { Bytes(&V, 4); }
    void Bytes(const void* Data, size_t Size)
    {
        const auto* P = static_cast<const uint8*>(Data);
        Out.insert(Out.end(), P, P + Size);
    }
    std::vector<uint8> Out;
};

class FReader
{
public:
    FReader(const uint8* InData, size_t InSize) : Data(InData), Size(InSize) {}
    bool I32(int32& V) { return Bytes(&V, 4); }
    bool Skip(size_t N)
    {
        if (N > Size - Pos)
            return false;
        Pos += N;
        return true;
    }
    bool Bytes(void* To, size_t N)
    {
        if (N > Size - Pos)
            return false;
        std::memcpy(To, Data + Pos, N);
        Pos += N;
        return true;
    }
    /** A length-prefixed block of at most Capacity bytes, copied to To (or skipped when null). */
    bool Block(void* To, size_t Capacity, int32* OutLength = nullptr)
    {
        int32 N = 0;
        if (!I32(N) || N < 0 || size_t(N) > Capacity)
            return false;
        if (OutLength)
            *OutLength = N;
        return To ? Bytes(To, size_t(N)) : Skip(size_t(N));
    }

private:
    const uint8* Data;
    size_t Size;
    size_t Pos = 0;
};

constexpr size_t AnyBlockCapacity = FMeshmixerCommand::MaxStringBytes;

/** The reply fields of kinds other than 6, which the application reads nothing from. */
bool SkipReply(FReader& R, int32 Kind)
{
    int32 Value = 0;
    switch (Kind)
    {
    case 1:
        return R.Skip(4 + 48 + 24);
    case 5: {
        int32 SubKind = 0;
        if (!R.Skip(4) || !R.Block(nullptr, 32) || !R.I32(SubKind))
            return false;
        if (SubKind == 13)
            return R.Skip(12);
        if (SubKind == 14)
            return R.Block(nullptr, AnyBlockCapacity);
        return R.Skip(4);
    }
    case 7:
    case 9:
    case 11:
        if (!R.Skip(8) || !R.I32(Value) || Value < 0 || size_t(Value) > AnyBlockCapacity)
            return false;
        return Value == 0 || R.Skip(4 + size_t(Value));  // "blk(n)": its own length, then the bytes
    case 10:
        return R.Skip(12);
    case 12:
        if (!R.Skip(8 + 12) || !R.I32(Value) || Value < 0 || size_t(Value) > AnyBlockCapacity)
            return false;
        return Value == 0 || R.Skip(4 + size_t(Value));
    default:
        return true;  // kinds 0, 2, 3, 4, 8 and unknown kinds answer nothing
    }
}

bool ReadSceneReply(FReader& R, FMeshmixerCommand& C)
{
    int32 Code = 0;
    if (!R.I32(Code) || !R.I32(C.bHasResult) || !R.I32(C.ResultStringLength))
        return false;
    if (C.ResultStringLength < 0 || C.ResultStringLength > FMeshmixerCommand::MaxStringBytes - 1)
        return false;  // one byte stays for the terminating zero of GetResultString
    if (C.ResultStringLength != 0)
    {
        int32 Length = 0;
        if (!R.Block(C.ResultString.data(), size_t(C.ResultStringLength), &Length) || Length != C.ResultStringLength)
            return false;
    }
    if (!R.I32(C.ResultIntCount) || C.ResultIntCount < 0 || C.ResultIntCount > FMeshmixerCommand::MaxInts)
        return false;
    if (C.ResultIntCount != 0)
    {
        int32 Length = 0;
        if (!R.Block(C.ResultInts.data(), size_t(C.ResultIntCount) * 4, &Length) || Length != C.ResultIntCount * 4)
            return false;
    }
    return R.Bytes(C.ResultFrame.data(), 48);
}
} // namespace

int32 FMeshmixerCommandList::AppendScene(int32 Code, const FString& Text, const std::vector<int32>& Values)
{
    auto Command = std::make_unique<FMeshmixerCommand>();
    Command->Kind = 6;
    Command->Code = Code;
    Command->StringLength = int32(std::min<size_t>(Text.size(), FMeshmixerCommand::MaxStringBytes - 1));
    std::memcpy(Command->StringData.data(), Text.data(), size_t(Command->StringLength));
    Command->IntCount = int32(std::min<size_t>(Values.size(), FMeshmixerCommand::MaxInts));
    std::copy_n(Values.begin(), Command->IntCount, Command->Ints.begin());
    Commands.push_back(std::move(Command));
    return int32(Commands.size()) - 1;
}

std::vector<uint8> FMeshmixerCommandList::Pack() const
{
    FWriter W;
    W.I32(int32(Commands.size()));
    for (const auto& C : Commands)
    {
        W.I32(C->Kind);
        if (C->Kind != 6)
            continue;  // the encoders make scene commands only
        W.I32(C->Code);
        W.I32(C->StringLength);
        if (C->StringLength != 0)
        {
            W.I32(C->StringLength);
            W.Bytes(C->StringData.data(), size_t(C->StringLength));
        }
        W.I32(C->IntCount);
        if (C->IntCount != 0)
        {
            W.I32(C->IntCount * 4);
            W.Bytes(C->Ints.data(), size_t(C->IntCount) * 4);
        }
        W.Bytes(C->Frame.data(), 48);
    }
    return W.Out;
}

namespace
{
/** Reads Count commands' replies into Commands (or, when Scratch is given, into it, only to check). */
bool ReadReplies(FReader& R, int32 Count, const std::vector<std::unique_ptr<FMeshmixerCommand>>& Commands,
                 FMeshmixerCommand* Scratch)
{
    for (int32 i = 0; i < Count; ++i)
    {
        FMeshmixerCommand& C = Scratch ? *Scratch : *Commands[size_t(i)];
        if (!R.I32(C.Kind))
            return false;
        if (!(C.Kind == 6 ? ReadSceneReply(R, C) : SkipReply(R, C.Kind)))
            return false;
    }
    return true;
}
} // namespace

bool FMeshmixerCommandList::ParseReply(const uint8* Data, size_t Size)
{
    int32 Count = 0;
    FReader Header(Data, Size);
    // Meshmixer answers the list it was sent: a reply for more commands is not an answer to it.
    if (!Header.I32(Count) || Count < 0 || Count > Num())
        return false;
    {
        FReader Check(Data, Size);
        Check.Skip(4);
        const auto Scratch = std::make_unique<FMeshmixerCommand>();
        if (!ReadReplies(Check, Count, Commands, Scratch.get()))
            return false;
    }
    Commands.resize(size_t(Count));
    FReader Apply(Data, Size);
    Apply.Skip(4);
    return ReadReplies(Apply, Count, Commands, nullptr);
}

bool FMeshmixerCommandList::ParseReply(std::span<const uint8> Reply)
{
    return ParseReply(Reply.data(), Reply.size());
}

bool FMeshmixerCommandList::HasResult(int32 Index) const
{
    return Index >= 0 && Index < Num() && Commands[size_t(Index)]->bHasResult != 0;
}

bool FMeshmixerCommandList::GetResultInt(int32 Index, int32& Out) const
{
    if (!HasResult(Index) || Commands[size_t(Index)]->ResultIntCount < 1)
        return false;
    Out = Commands[size_t(Index)]->ResultInts[0];
    return true;
}

bool FMeshmixerCommandList::GetResultInts(int32 Index, std::vector<int32>& Out) const
{
    if (!HasResult(Index))
        return false;
    const FMeshmixerCommand& C = *Commands[size_t(Index)];
    Out.assign(C.ResultInts.begin(), C.ResultInts.begin() + C.ResultIntCount);
    return true;
}

bool FMeshmixerCommandList::GetResultString(int32 Index, FString& Out) const
{
    if (!HasResult(Index))
        return false;
    const FMeshmixerCommand& C = *Commands[size_t(Index)];
    Out.assign(C.ResultString.data(), size_t(C.ResultStringLength));
    return true;
}
