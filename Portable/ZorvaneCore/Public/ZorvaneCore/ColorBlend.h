#pragma once

#include "ZorvaneCore/Vector4.h"

namespace ZV
{

// out = (1 - w) a + w b per channel, w being that channel of `weights`; clamped to [0, 1].
void LerpColorPerChannel(const Vector4f& a, const Vector4f& b, const Vector4f& weights, Vector4f& out);

// Accumulates a stamp: rgb = (1 - weight) accumulated + weight stamp, alpha = (1 - weight)
// accumulated alpha + weight; clamped to [0, 1].
Vector4f BlendStampColor(const Vector4f& accumulated, const Vector4f& stamp, float weight);

// `top` over `base` at `opacity` (scaling top's alpha), un-premultiplied by the resulting alpha when it
// exceeds 1e-6; clamped to [0, 1].
Vector4f CompositeOver(const Vector4f& base, const Vector4f& top, float opacity);

} // namespace ZV
