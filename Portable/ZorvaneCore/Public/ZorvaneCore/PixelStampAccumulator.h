#pragma once

#include "ZorvaneCore/FunctionRef.h"
#include "ZorvaneCore/Image4f.h"
#include "ZorvaneCore/StampChangeRecord.h"
#include "ZorvaneCore/UnsafeVector.h"
#include "ZorvaneCore/Vector4.h"

#include <cstdint>
#include <unordered_map>

namespace ZV
{

// Stroke state of pixel painting. Within one stroke every painted pixel keeps one change record; later
// stamps blend into the record's accumulated colour and the pixel is recomputed from its colour before
// the stroke, so overlapping stamps never exceed the stroke's opacity.
class PixelStampAccumulator
{
public:
    // Called with the painted pixel and its new colour; its result is AddStamp's result.
    using PixelCallback = FunctionRef<bool(std::int32_t x, std::int32_t y, const Vector4f& color)>;

    PixelStampAccumulator();
    virtual ~PixelStampAccumulator() = default;

    // Start a stroke / end it: both forget the touched pixels and the records (storage kept).
    virtual void BeginStroke();
    // Paints `stampColor` (its alpha scaled by `strength`) at the pixel packed as x | y << 32 into
    // `image`, composited over the pixel's colour before the stroke at `opacity` and kept per channel
    // where ChannelMask is 1. Writes the pixel and returns the callback's result; returns false,
    // changing nothing, for a pixel outside the image.
    virtual bool AddStamp(std::uint64_t packedPixel, float strength, const Vector4f& stampColor, float opacity, Image4f& image,
                          PixelCallback callback);
    virtual void EndStroke();

    // Calls `callback` with every change record in creation order.
    void ForEachRecord(FunctionRef<void(const StampChangeRecord&)> callback) const;
    std::int32_t NumRecords() const { return static_cast<std::int32_t>(m_records.size()); }
    // Packed pixels of every stamp of the stroke, in stamp order, repeats kept.
    const unsafe_vector<std::uint64_t>& TouchedPixels() const { return m_touched; }

    static std::uint64_t PackPixel(std::int32_t x, std::int32_t y) { return std::uint64_t(std::uint32_t(x)) | (std::uint64_t(std::uint32_t(y)) << 32); }

    // Per-channel weight of the stroke result: 1 paints the channel, 0 keeps it.
    Vector4f ChannelMask{1.0f, 1.0f, 1.0f, 1.0f};

private:
    void Forget();

    unsafe_vector<std::uint64_t> m_touched;
    unsafe_vector<StampChangeRecord> m_records;
    std::unordered_map<std::int32_t, std::int32_t> m_recordOfPixel;
};

} // namespace ZV
