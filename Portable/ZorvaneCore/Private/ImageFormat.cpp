/*
 * Looks up a format's channel count, bit depth and float flag, then grades it against the wanted
 * layout: 0 for a match, 1 for an accepted difference, 2 for refusal.
 */
#include "ZorvaneCore/ImageFormat.h"

namespace ZV
{
namespace
{
struct FormatLayout
{
    int Channels;
    int Bits;
    bool Float;
};

bool FindLayout(EImageFormat format, FormatLayout& out)
{
    static const FormatLayout layouts[9] = {
        {1, 8, false}, {4, 8, false}, {4, 8, false}, {1, 16, false}, {4, 16, false},
        {4, 16, true}, {4, 32, true}, {1, 16, true}, {1, 32, true},
    };
    const int code = int(format);
    if (code < 1 || code > 9)
        return false;
    out = layouts[code - 1];
    return true;
}
} // namespace

int CheckImageFormat(EImageFormat format, int wantedChannels, int wantedBits, bool wantedFloat)
{
    FormatLayout layout{};
    if (!FindLayout(format, layout) || layout.Bits != wantedBits || layout.Float != wantedFloat)
        return 2;
    if (layout.Channels == wantedChannels)
        return format == EImageFormat::BGRA8 ? 1 : 0;
    // One channel can serve three or four, and four can serve three; one to two or four to one
    // falls through to 2.
    if ((layout.Channels == 1 && wantedChannels > 2) || (layout.Channels == 4 && wantedChannels == 3))
        return 1;
    return 2;
}

} // namespace ZV
