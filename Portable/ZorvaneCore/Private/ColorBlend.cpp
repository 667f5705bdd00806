/*
 * Blends float RGBA colours by per-channel weights, by a stamp weight or by alpha compositing, and
 * clamps the result to 0..1.
 */
#include "ZorvaneCore/ColorBlend.h"

namespace ZV
{
namespace
{
float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
Vector4f Clamp01(const Vector4f& c) { return {Clamp01(c.x), Clamp01(c.y), Clamp01(c.z), Clamp01(c.w)}; }
} // namespace

void LerpColorPerChannel(const Vector4f& a, const Vector4f& b, const Vector4f& weights, Vector4f& out)
{
    // A separate result lets out refer to a, b or weights.
    Vector4f result;
    for (int channel = 0; channel < 4; ++channel)
        result[channel] = (1.0f - weights[channel]) * a[channel] + weights[channel] * b[channel];
    out = Clamp01(result);
}

Vector4f BlendStampColor(const Vector4f& accumulated, const Vector4f& stamp, float weight)
{
    const float keep = 1.0f - weight;
    return Clamp01(Vector4f(accumulated.XYZ() * keep + stamp.XYZ() * weight, accumulated.w * keep + weight));
}

Vector4f CompositeOver(const Vector4f& base, const Vector4f& top, float opacity)
{
    const float topWeight = opacity * top.w;
    const float baseWeight = base.w * (1.0f - topWeight);
    const float alpha = baseWeight + topWeight;
    Vector3f rgb = base.XYZ() * baseWeight + top.XYZ() * topWeight;
    // Undoes the weighting: alphas 0.5 and 0.5 at opacity 1 weigh 0.25 and 0.5, divided by 0.75.
    // Near-zero alpha skips the division.
    if (alpha > 1e-6f)
        rgb /= alpha;
    return Clamp01(Vector4f(rgb, alpha));
}

} // namespace ZV
