/*
 * Guards a ZV::ModelGrid with a lock and tells listeners when its cells change. Edits pass through
 * ApplyGridEdit, which runs the caller's function under GridLock and advances GridChangeStamp; the
 * broadcast follows once the lock is released. BeginGridEdits and EndGridEdits nest, and a bracket
 * folds its edits into one broadcast at the outermost end. The cells can also travel as
 * length-prefixed bytes, or through copy and paste text that carries just a key into
 * FZVStoredGridCopies.
 */
#include "GridActor/ZVModelGrid.h"

#include "Async/Async.h"
#include "GridActor/ZVModelGridStoredCopies.h"
#include "HAL/Runnable.h"
#include "UObject/Reflection.h"
#include "UObject/WeakObjectPtr.h"
#include "ZorvaneCore/MemorySerializer.h"
#include "ZorvaneGrid/ModelGrid.h"
#include "ZorvaneLog.h"

#include <charconv>
#include <cstring>

BEGIN_OBJECT_CLASS(UZVModelGrid, "ZorvaneUEScene")
    OBJECT_FUNCTION(BeginGridEdits)
    OBJECT_FUNCTION(EndGridEdits)
END_OBJECT_CLASS()

namespace
{
const ZV::Vector3d DefaultCellDimensions(50.0, 50.0, 50.0);
constexpr uint64 ByteCountSize = sizeof(int64);

// Writes the lowest byte first whatever the host's byte order, so 258 becomes 02 01 followed by
// six zero bytes. ReadByteCount reverses this.
void AppendByteCount(std::vector<uint8>& Out, int64 Count)
{
    const uint64 Bits = static_cast<uint64>(Count);
    for (uint64 Byte = 0; Byte < ByteCountSize; ++Byte)
    {
        Out.push_back(static_cast<uint8>(Bits >> (8 * Byte)));
    }
}

int64 ReadByteCount(const uint8* Data)
{
    uint64 Bits = 0;
    for (uint64 Byte = 0; Byte < ByteCountSize; ++Byte)
    {
        Bits |= uint64(Data[Byte]) << (8 * Byte);
    }
    return static_cast<int64>(Bits);
}

bool IsWordChar(char C)
{
    return std::isalnum(static_cast<unsigned char>(C)) || C == '_';
}

std::string_view SkipBlanks(std::string_view Text)
{
    while (!Text.empty() && (Text.front() == ' ' || Text.front() == '\t'))
    {
        Text.remove_prefix(1);
    }
    return Text;
}

// The word must end where the match ends: "modelgriddata STOREDKEY=3" starts with ModelGridData,
// while "ModelGridDataX" does not.
bool StartsWithWord(std::string_view Text, std::string_view Word)
{
    return Text.size() >= Word.size() && FString(Text.substr(0, Word.size())).Equals(FString(Word), ESearchCase::IgnoreCase) &&
           (Text.size() == Word.size() || !IsWordChar(Text[Word.size()]));
}

/** The integer after "STOREDKEY=" at the start of a word, case-insensitive. */
std::optional<int32> ParseStoredKey(std::string_view Text)
{
    static constexpr std::string_view Marker = "STOREDKEY=";
    for (size_t At = 0; At + Marker.size() <= Text.size(); ++At)
    {
        // A marker inside a longer word is passed over, so "MYSTOREDKEY=5" yields no key.
        const bool bWordStart = At == 0 || !IsWordChar(Text[At - 1]);
        if (!bWordStart || !FString(Text.substr(At, Marker.size())).Equals(FString(Marker), ESearchCase::IgnoreCase))
        {
            continue;
        }
        const char* First = Text.data() + At + Marker.size();
        const char* Last = Text.data() + Text.size();
        // std::from_chars rejects a leading plus sign, so it is stepped over here.
        if (First != Last && *First == '+')
        {
            ++First;
        }
        int32 Key = 0;
        const auto [End, Error] = std::from_chars(First, Last, Key);
        // Parsing stops at the first character that is not a digit, so "STOREDKEY=12)" gives 12. A
        // missing or overflowing number gives no key, and later markers in the text are not tried.
        return (Error == std::errc() && End != First) ? std::optional<int32>(Key) : std::nullopt;
    }
    return std::nullopt;
}
}

UZVModelGrid::UZVModelGrid()
{
    InitializeNewGrid(false);
}

UZVModelGrid::~UZVModelGrid() = default;

void UZVModelGrid::InitializeNewGrid(bool bNotify)
{
    {
        // Built before the lock is taken, so other threads do not wait for the initialization.
        auto NewGrid = std::make_unique<ZV::ModelGrid>();
        NewGrid->Initialize(DefaultCellDimensions);
        FScopeLock Lock(&GridLock);
        Grid = std::move(NewGrid);
    }
    if (bNotify)
    {
        BroadcastModified();
    }
}

void UZVModelGrid::BroadcastModified()
{
    if (IsInGameThread())
    {
        OnGridModified.Broadcast(this);
        return;
    }
    // Listeners (previews, components) keep game-thread state without locks: an edit made on a worker
    // reaches them with the next frame's game-thread queue, and not at all once the grid is gone.
    AsyncTask(ENamedThreads::GameThread, [WeakThis = TWeakObjectPtr<UZVModelGrid>(this)]() {
        if (UZVModelGrid* Grid = WeakThis.Get())
        {
            Grid->OnGridModified.Broadcast(Grid);
        }
    });
}

// GridLock is held for as long as Func runs, so Func should be short, and it must not keep the
// reference after it returns. Without a grid, Func is not called.
void UZVModelGrid::ProcessGrid(TFunctionRef<void(const ZV::ModelGrid&)> Func) const
{
    FScopeLock Lock(&GridLock);
    if (Grid)
    {
        Func(*Grid);
    }
}

void UZVModelGrid::ApplyGridEdit(TFunctionRef<void(ZV::ModelGrid&)> Func)
{
    FScopeLock Lock(&GridLock);
    if (Grid)
    {
        Func(*Grid);
        // Counts the call, not the cells touched: a Func that changes nothing still advances the
        // stamp.
        GridChangeStamp.fetch_add(1);
    }
}

void UZVModelGrid::EditGrid(TFunctionRef<void(ZV::ModelGrid&)> Func, bool bDeferNotification)
{
    ApplyGridEdit(Func);
    // The lock has been released by now, so listeners do not run inside this edit's lock. Within a
    // BeginGridEdits bracket nothing is sent here, and EndGridEdits decides instead.
    if (ActiveEditCount.load() == 0 && !bDeferNotification)
    {
        BroadcastModified();
    }
}

void UZVModelGrid::ClearGrid(bool bDeferNotification)
{
    EditGrid(
        [](ZV::ModelGrid& Current) {
            ZV::ModelGrid Empty;
            // The cleared grid keeps its cell size instead of falling back to
            // DefaultCellDimensions.
            Empty.Initialize(Current.CellDimensions);
            Current = std::move(Empty);
        },
        bDeferNotification);
}

void UZVModelGrid::BeginGridEdits()
{
    FScopeLock Lock(&GridLock);
    // Just the outermost call records the stamp; a nested call that overwrote it would hide the
    // edits made before it.
    if (ActiveEditCount.load() == 0)
    {
        BeginEditsStamp = GridChangeStamp.load();
    }
    ActiveEditCount.fetch_add(1);
}

// Closes one level of the bracket and broadcasts at the last level if an edit took place in
// between. With the stamp at 7 on the outermost begin and two edits inside, it ends at 9, and 9 >
// 7 gives one broadcast. A bracket without edits stays silent.
void UZVModelGrid::EndGridEdits(bool bDeferNotification)
{
    if (ActiveEditCount.load() == 0)
    {
        UE_LOG(LogZorvane, Warning, "[UZVModelGrid] GridEditsCompleted called more times than BeginGridEdits. Ignoring.");
        return;
    }
    bool bNotify = false;
    {
        FScopeLock Lock(&GridLock);
        // fetch_sub returns the value before the subtraction, so one more is taken off to get the
        // depth that is left.
        const int32 Remaining = ActiveEditCount.fetch_sub(1) - 1;
        bNotify = !bDeferNotification && Remaining == 0 && GridChangeStamp.load() > BeginEditsStamp;
    }
    if (bNotify)
    {
        BroadcastModified();
    }
}

int32 UZVModelGrid::GetGridEditDepth() const
{
    return ActiveEditCount.load();
}

void UZVModelGrid::EndAllGridEdits()
{
    while (ActiveEditCount.load() > 0)
    {
        EndGridEdits(false);
    }
}

void UZVModelGrid::SetTransactional(bool bEnable)
{
    if (bEnable == bTransactional)
    {
        return;
    }
    bTransactional = bEnable;
    bEnable ? SetFlags(RF_Transactional) : ClearFlags(RF_Transactional);
}

void UZVModelGrid::PostLoad()
{
    Super::PostLoad();
    OnGridModified.Broadcast(this);
}

// Appends an eight-byte count and then the stored grid, leaving what OutBytes already holds: a
// 300-byte grid adds 308 bytes. The count is written even if Store fails, so the caller must check
// the result. Without a grid nothing is appended.
bool UZVModelGrid::SaveToBytes(std::vector<uint8>& OutBytes) const
{
    FScopeLock Lock(&GridLock);
    if (!Grid)
    {
        return false;
    }
    ZV::MemorySerializer Archive;
    Archive.BeginWrite();
    const bool bStored = Grid->Store(Archive);
    uint64 Count = 0;
    const uint8* Data = Archive.GetBuffer(Count);
    AppendByteCount(OutBytes, static_cast<int64>(Count));
    if (Count > 0)
    {
        OutBytes.insert(OutBytes.end(), Data, Data + Count);
    }
    return bStored;
}

// Reads what SaveToBytes wrote, into a separate grid that replaces the current one after
// everything has succeeded; a failure leaves the cells as they were and OutBytesRead at zero.
// Bytes after the counted block are ignored, and OutBytesRead tells the caller where they begin. A
// count of zero gives an empty grid with the default cell size. No broadcast is sent.
bool UZVModelGrid::LoadFromBytes(std::span<const uint8> Bytes, uint64* OutBytesRead)
{
    if (OutBytesRead)
    {
        *OutBytesRead = 0;
    }
    // Also keeps the unsigned subtraction in the next size check from wrapping around.
    if (Bytes.size() < ByteCountSize)
    {
        return false;
    }
    const int64 Count = ReadByteCount(Bytes.data());
    // The count comes from outside: it must fit in what follows it before any buffer is sized to it.
    if (Count < 0 || static_cast<uint64>(Count) > Bytes.size() - ByteCountSize)
    {
        return false;
    }
    auto Restored = std::make_unique<ZV::ModelGrid>();
    Restored->Initialize(DefaultCellDimensions);
    if (Count > 0)
    {
        ZV::MemorySerializer Archive;
        if (!Archive.ResizeBuffer(static_cast<uint64>(Count)))
        {
            return false;
        }
        uint64 BufferSize = 0;
        std::memcpy(Archive.GetBuffer(BufferSize), Bytes.data() + ByteCountSize, static_cast<size_t>(Count));
        Archive.BeginRead();
        if (!Restored->Restore(Archive))
        {
            return false;
        }
    }
    {
        FScopeLock Lock(&GridLock);
        Grid = std::move(Restored);
    }
    if (OutBytesRead)
    {
        *OutBytesRead = ByteCountSize + static_cast<uint64>(Count);
    }
    return true;
}

// The text holds the key and not the cells, so a paste works only while the stored copies table
// can still resolve that key to a live grid. A negative indent counts as zero.
void UZVModelGrid::ExportCustomProperties(FString& Out, int32 Indent)
{
    const int32 Key = FZVStoredGridCopies::Get().RegisterStoredCopy(this);
    Out += FString(std::string(static_cast<size_t>(std::max(Indent, 0)), ' '));
    Out += FString::Printf("CustomProperties ModelGridData STOREDKEY=%d \r\n", Key);
}

void UZVModelGrid::ImportCustomProperties(std::string_view Text)
{
    Text = SkipBlanks(Text);
    if (!StartsWithWord(Text, "ModelGridData"))
    {
        return;
    }
    // The grid is replaced only by a copy that could be made: a stale or foreign key keeps the user's cells.
    const std::optional<int32> Key = ParseStoredKey(Text);
    if (!Key)
    {
        return;
    }
    FZVStoredGridCopies& Table = FZVStoredGridCopies::Get();
    std::unique_ptr<ZV::ModelGrid> Copy;
    if (const std::optional<FZVStoredGridCopy> Entry = Table.FindStoredCopy(*Key))
    {
        UZVModelGrid* Source = Entry->Grid.Get();
        if (IsValid(Source))
        {
            Copy = std::make_unique<ZV::ModelGrid>();
            // The source's lock is released before this object's lock is taken further down, so
            // two grids pasting from each other cannot block one another here.
            Source->ProcessGrid([&Copy](const ZV::ModelGrid& SourceGrid) { Copy->CopyFrom(SourceGrid); });
        }
    }
    // Purging comes after the lookup, so it cannot remove the entry this paste needs before it is
    // found.
    Table.PurgeExpiredStoredCopies();
    if (!Copy)
    {
        return;
    }
    {
        FScopeLock Lock(&GridLock);
        Grid = std::move(Copy);
        // Lets an enclosing edit bracket see the replacement as a change and broadcast it when it
        // ends.
        GridChangeStamp.fetch_add(1);
    }
    if (ActiveEditCount.load() == 0)
    {
        BroadcastModified();
    }
}
