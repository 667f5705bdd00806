/*
 * Paints the stamps of a stroke into an image so that overlapping stamps build up without
 * compounding the opacity. For each touched pixel a record keeps the colour it had before the
 * stroke and the blended stamp colour so far, and AddStamp recomposites the pixel from that record
 * rather than from its current value. A map leads from pixel index to record. The stroke must be
 * bracketed by BeginStroke and EndStroke, which drop the records, so the next stroke starts from
 * the painted image.
 */
#include "ZorvaneCore/PixelStampAccumulator.h"

#include "ZorvaneCore/ColorBlend.h"

#include <climits>

namespace ZV
{

PixelStampAccumulator::PixelStampAccumulator()
{
    m_recordOfPixel.max_load_factor(1.0f);
}

void PixelStampAccumulator::Forget()
{
    m_touched.clear();
    m_records.clear();
    m_recordOfPixel.clear();
}

void PixelStampAccumulator::BeginStroke()
{
    Forget();
}

void PixelStampAccumulator::EndStroke()
{
    Forget();
}

bool PixelStampAccumulator::AddStamp(std::uint64_t packedPixel, float strength, const Vector4f& stampColor, float opacity, Image4f& image,
                                     PixelCallback callback)
{
    const std::int32_t x = static_cast<std::int32_t>(static_cast<std::uint32_t>(packedPixel));
    const std::int32_t y = static_cast<std::int32_t>(static_cast<std::uint32_t>(packedPixel >> 32));
    if (x < 0 || y < 0 || x >= image.Width || y >= image.Height)
        return false;
    // Computed in 64 bits so that y * Width cannot overflow before the range test; records hold
    // the index as int32.
    const std::int64_t pixel = static_cast<std::int64_t>(y) * image.Width + x;
    if (pixel > INT32_MAX || static_cast<std::uint64_t>(pixel) >= image.Pixels.size())
        return false;

    m_touched.push_back(packedPixel);
    Vector4f& color = image.Pixels[static_cast<std::size_t>(pixel)];
    const float weight = strength * stampColor.w;
    // A new pixel is given the index its record is about to receive, the current record count; a
    // repeated pixel keeps its first one.
    const auto [found, created] = m_recordOfPixel.try_emplace(static_cast<std::int32_t>(pixel), static_cast<std::int32_t>(m_records.size()));
    if (created)
    {
        m_records.push_back(StampChangeRecord{static_cast<std::int32_t>(pixel), color, Vector4f(stampColor.XYZ(), weight)});
    }
    else
    {
        StampChangeRecord& record = m_records[static_cast<std::size_t>(found->second)];
        record.StampColor = BlendStampColor(record.StampColor, stampColor, weight);
    }
    const StampChangeRecord& record = m_records[static_cast<std::size_t>(found->second)];
    Vector4f result = CompositeOver(record.BaseColor, record.StampColor, opacity);
    LerpColorPerChannel(record.BaseColor, result, ChannelMask, result);
    color = result;
    return callback(x, y, result);
}

void PixelStampAccumulator::ForEachRecord(FunctionRef<void(const StampChangeRecord&)> callback) const
{
    for (const StampChangeRecord& record : m_records)
        callback(record);
}

} // namespace ZV
