#pragma once

#include "ZorvaneCore/Frame3d.h"
#include "ZorvaneCore/FunctionRef.h"
#include "ZorvaneCore/StampChangeRecord.h"
#include "ZorvaneCore/TexelTriangleMap.h"
#include "ZorvaneCore/UnsafeVector.h"
#include "ZorvaneCore/Vector3.h"
#include "ZorvaneCore/Vector4.h"

#include <cstdint>
#include <span>
#include <unordered_map>

namespace ZV
{

// Stroke state of painting the texel samples of a TexelTriangleMap. Within one stroke every painted
// texel keeps one change record; later stamps blend into its accumulated colour and the texel is
// recomputed from its colour before the stroke, so overlapping stamps never exceed the opacity.
class TexelStampAccumulator
{
public:
    // A stamp as placed: the frame (its origin is the stamp centre) and the radius.
    struct Stamp
    {
        Frame3d Frame;
        double Radius = 0.0;
    };

    // Colour of the stamp at a sample position; its alpha is the stamp weight there.
    using FalloffFunction = FunctionRef<Vector4f(const Vector3d& position, const Frame3d& frame, double radius)>;
    // Called with the sample index, the sample and its new colour.
    using TexelCallback = FunctionRef<void(std::int32_t sampleIndex, const TexelSample& sample, const Vector4f& color)>;

    TexelStampAccumulator();
    virtual ~TexelStampAccumulator() = default;

    // Start a stroke / end it: both forget the stamps and the records (storage kept).
    virtual void BeginStroke();

    // Paints one stamp over the samples listed in `candidates` (indices into `samples`; the list is left
    // empty). A sample whose stamp weight is not above 1e-6 is skipped, as is an index outside `samples`
    // or `colors`. Each painted sample's colour in `colors` becomes the accumulated stamp colour
    // composited over its colour before the stroke at `opacity`, kept per channel where ChannelMask is 1,
    // and is passed to `callback`.
    virtual void AddStamp(const Frame3d& frame, double radius, FalloffFunction falloff, double opacity, std::span<const TexelSample> samples,
                          unsafe_vector<std::int32_t>& candidates, std::span<Vector4f> colors, TexelCallback callback);

    // AddStamp with the standard radial falloff: weight 1 up to (1 - falloff) of the radius, easing as
    // (1 - u^2)^3 to 0 at the radius; the colour is stampColor with alpha weight * strength * its alpha.
    virtual void AddStampWithFalloff(const Frame3d& frame, double radius, double falloff, double strength, const Vector4f& stampColor,
                                     double opacity, std::span<const TexelSample> samples, unsafe_vector<std::int32_t>& candidates,
                                     std::span<Vector4f> colors, TexelCallback callback);

    virtual void EndStroke();

    // Weight of the standard radial falloff at `distance` from the centre.
    static double RadialFalloffWeight(double distance, double radius, double falloff);

    // Calls `callback` with every change record in creation order.
    void ForEachRecord(FunctionRef<void(const StampChangeRecord&)> callback) const;
    std::int32_t NumRecords() const { return static_cast<std::int32_t>(m_records.size()); }
    // The stamps of the stroke in placing order.
    const unsafe_vector<Stamp>& Stamps() const { return m_stamps; }

    // Per-channel weight of the stroke result: 1 paints the channel, 0 keeps it.
    Vector4f ChannelMask{1.0f, 1.0f, 1.0f, 1.0f};

private:
    void Forget();

    unsafe_vector<Stamp> m_stamps;
    std::unordered_map<std::int32_t, std::int32_t> m_recordOfTexel;
    unsafe_vector<StampChangeRecord> m_records;
};

} // namespace ZV
