/*
 * Applies brush stamps to the colours of surface texels, keeping one record per touched texel with
 * its colour before the stroke and the stamp colour blended so far. Each stamp updates the records
 * of its candidate texels and recomposites them from the base colour, so overlapping stamps do not
 * compound the opacity. AddStampWithFalloff supplies a radial falloff and hands the work to
 * AddStamp. BeginStroke and EndStroke drop the records.
 */
#include "ZorvaneCore/TexelStampAccumulator.h"

#include "ZorvaneCore/ColorBlend.h"

#include <algorithm>

namespace ZV
{

TexelStampAccumulator::TexelStampAccumulator()
{
    m_recordOfTexel.max_load_factor(1.0f);
}

void TexelStampAccumulator::Forget()
{
    m_stamps.clear();
    m_recordOfTexel.clear();
    m_records.clear();
}

void TexelStampAccumulator::BeginStroke()
{
    Forget();
}

void TexelStampAccumulator::EndStroke()
{
    Forget();
}

void TexelStampAccumulator::AddStamp(const Frame3d& frame, double radius, FalloffFunction falloff, double opacity,
                                     std::span<const TexelSample> samples, unsafe_vector<std::int32_t>& candidates, std::span<Vector4f> colors,
                                     TexelCallback callback)
{
    m_stamps.push_back(Stamp{frame, radius});
    // An index must be valid in both spans, so the shorter one sets the limit.
    const std::size_t paintable = std::min(samples.size(), colors.size());
    for (const std::int32_t index : candidates)
    {
        if (index < 0 || static_cast<std::size_t>(index) >= paintable)
            continue;
        const TexelSample& sample = samples[static_cast<std::size_t>(index)];
        const Vector4f stampColor = falloff(sample.Position, frame, radius);
        const float weight = stampColor.w;
        // Written so that a NaN weight is skipped as well; a skipped texel gets no record and no
        // callback.
        if (!(weight > 1e-6))
            continue;
        Vector4f& color = colors[static_cast<std::size_t>(index)];
        // An index listed twice among the candidates finds its record the second time and is
        // blended again.
        const auto [found, created] = m_recordOfTexel.try_emplace(index, static_cast<std::int32_t>(m_records.size()));
        if (created)
        {
            m_records.push_back(StampChangeRecord{index, color, stampColor});
        }
        else
        {
            StampChangeRecord& record = m_records[static_cast<std::size_t>(found->second)];
            record.StampColor = BlendStampColor(record.StampColor, stampColor, weight);
        }
        // Looked up again for both branches, as push_back may have moved the records.
        const StampChangeRecord& record = m_records[static_cast<std::size_t>(found->second)];
        Vector4f result = CompositeOver(record.BaseColor, record.StampColor, static_cast<float>(opacity));
        LerpColorPerChannel(record.BaseColor, result, ChannelMask, result);
        color = result;
        callback(index, sample, result);
    }
    // The list is consumed, so the caller must fill it again for the next stamp.
    candidates.clear();
}

double TexelStampAccumulator::RadialFalloffWeight(double distance, double radius, double falloff)
{
    // Also catches NaN and a radius of 0, so the division below is sound.
    if (!(distance < radius))
        return 0.0;
    const double t = distance / radius;
    // Inside this fraction of the radius the weight is a full 1. With radius 10 and falloff 0.5,
    // distance 5 gives 1; distance 7.5 gives u = 0.5, ease = 0.75 and weight 0.42.
    const double hard = std::clamp(1.0 - falloff, 0.0, 1.0);
    // With falloff 0, `hard` is 1 and t is below it, so this return also prevents a division by
    // zero.
    if (!(t > hard))
        return 1.0;
    const double u = std::clamp((t - hard) / (1.0 - hard), 0.0, 1.0);
    const double ease = 1.0 - u * u;
    return ease * ease * ease;
}

void TexelStampAccumulator::AddStampWithFalloff(const Frame3d& frame, double radius, double falloff, double strength, const Vector4f& stampColor,
                                                double opacity, std::span<const TexelSample> samples, unsafe_vector<std::int32_t>& candidates,
                                                std::span<Vector4f> colors, TexelCallback callback)
{
    auto radial = [&](const Vector3d& position, const Frame3d& stampFrame, double stampRadius) {
        const double weight = RadialFalloffWeight(Distance(position, stampFrame.Origin), stampRadius, falloff);
        // Weight and strength go into w alone; the colour itself stays unscaled for the blend.
        return Vector4f(stampColor.XYZ(), static_cast<float>(weight * strength) * stampColor.w);
    };
    // `radial` refers to this call's arguments, which works because AddStamp uses it only while
    // running.
    AddStamp(frame, radius, radial, opacity, samples, candidates, colors, callback);
}

void TexelStampAccumulator::ForEachRecord(FunctionRef<void(const StampChangeRecord&)> callback) const
{
    for (const StampChangeRecord& record : m_records)
        callback(record);
}

} // namespace ZV
