#pragma once

// Meshmixer's command records and their wire form: a list of commands packed into one request
// datagram, and the reply datagram that fills in each command's results. Scene commands (kind 6)
// are what the application sends; the packer and the reply parser know every kind 0 to 12.
// Replies are untrusted: every length is checked against its record field and against the
// datagram, a reply for more commands than were sent is refused, and a reply that fails a check
// is refused whole; parsing one costs no memory of its own.

#include "CoreMinimal.h"

#include <array>
#include <memory>
#include <span>
#include <vector>

struct FMeshmixerCommand
{
    static constexpr int32 MaxStringBytes = 4096;
    static constexpr int32 MaxInts = 4096;

    int32 Kind = 6;
    int32 Code = 0;
    int32 StringLength = 0;
    std::array<char, MaxStringBytes> StringData{};
    int32 IntCount = 0;
    std::array<int32, MaxInts> Ints{};
    std::array<float, 12> Frame{};
    int32 bHasResult = 0;
    int32 ResultStringLength = 0;
    std::array<char, MaxStringBytes> ResultString{};
    int32 ResultIntCount = 0;
    std::array<int32, MaxInts> ResultInts{};
    std::array<float, 12> ResultFrame{};
};

class FMeshmixerCommandList
{
public:
    // Scene-command encoders; each appends one command and returns its index.
    int32 ListAllObjects() { return AppendScene(5, "", {}); }
    int32 ListSelectedObjects() { return AppendScene(6, "", {}); }
    int32 SelectObjects(const std::vector<int32>& ObjectIDs) { return AppendScene(7, "", ObjectIDs); }
    int32 DeleteSelectedObjects() { return AppendScene(10, "", {}); }
    int32 GetObjectName(int32 ObjectID) { return AppendScene(11, "", {ObjectID}); }
    int32 ImportLiveMeshFile(const FString& Path) { return AppendScene(21, Path, {}); }
    int32 ExportLiveMeshFile(const FString& Path, int32 ObjectID) { return AppendScene(22, Path, {ObjectID}); }
    int32 IsMeshObject(int32 ObjectID) { return AppendScene(29, "", {ObjectID}); }

    // Result readers; false when the index is outside the list or the command has no result.
    bool HasResult(int32 Index) const;
    bool GetResultInt(int32 Index, int32& Out) const;
    bool GetResultInts(int32 Index, std::vector<int32>& Out) const;
    bool GetResultString(int32 Index, FString& Out) const;

    int32 Num() const { return int32(Commands.size()); }
    const FMeshmixerCommand& operator[](int32 Index) const { return *Commands[size_t(Index)]; }

    /** The request datagram. */
    std::vector<uint8> Pack() const;
    /** Reads a reply datagram into the results (shrinking the list to its count); false, changing
        nothing, for a reply that is malformed, answers more commands than the list holds, or whose
        lengths exceed their fields. */
    bool ParseReply(const uint8* Data, size_t Size);
    bool ParseReply(std::span<const uint8> Reply);

private:
    int32 AppendScene(int32 Code, const FString& Text, const std::vector<int32>& Values);
    // Commands are large fixed records; they live on the heap one by one.
    std::vector<std::unique_ptr<FMeshmixerCommand>> Commands;
};
