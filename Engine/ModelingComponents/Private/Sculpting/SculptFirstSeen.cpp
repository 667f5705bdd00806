// FSculptFirstSeen: the round counter and the key array's growth.
#include "SculptFirstSeen.h"

void FSculptFirstSeen::Begin(int32 MaxID)
{
    constexpr uint64 LastRound = (uint64(1) << (64 - SlotBits)) - 1;
    if (Round == LastRound)
    {
        // Old keys would look current once the counter wraps.
        std::fill(Keys.begin(), Keys.end(), uint64(0));
        Round = 0;
    }
    ++Round;
    if (Keys.size() < size_t(MaxID))
        Keys.resize(size_t(MaxID) * 5 / 4 + 16, uint64(0));
}
