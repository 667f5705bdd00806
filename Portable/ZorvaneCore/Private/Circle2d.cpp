/*
 * Computes the circle through three points and the smallest circle enclosing a point set. The
 * second keeps a circle defined by one to three support points and laps over the input. A point
 * outside it makes UpdateSupport try circles through that point and some of the old support
 * points, and CandidatePicker chooses one. The search ends after a full lap without growth.
 */
#include "ZorvaneCore/Circle2d.h"

#include "ZorvaneCore/MathConstants.h"

#include <cmath>

namespace ZV
{

void ComputeCircumcircle2(const Vector2d& a, const Vector2d& b, const Vector2d& c, double epsilon,
                          Vector2d& outCenter, double& outRadiusSquared)
{
    const Vector2d e1 = b - a;
    const Vector2d e2 = c - a;
    const double det = Cross(e1, e2);
    // Nearly collinear points, and NaN through the negated test, get InfiniteDistanceSquared
    // instead of a division by a tiny det.
    if (!(std::fabs(det) > epsilon))
    {
        outCenter = Vector2d();
        outRadiusSquared = InfiniteDistanceSquared;
        return;
    }
    // Solves for the centre relative to a. For (0, 0), (2, 0), (0, 2), det is 4, the offset is
    // ((2, 0) * 2 + (0, 2) * 2) / 4 = (1, 1) and the squared radius is 2.
    const Vector2d offset = (Vector2d(e2.y, -e2.x) * (e1.SquaredLength() * 0.5) +
                             Vector2d(-e1.y, e1.x) * (e2.SquaredLength() * 0.5)) / det;
    outCenter = a + offset;
    outRadiusSquared = offset.SquaredLength();
}

namespace
{
// Up to three support points, kept by value so candidate sets can be formed freely.
struct SupportSet
{
    Vector2d Points[3];
    int Count = 0;
};

struct SupportCircle
{
    Vector2d Center;
    double RadiusSquared = 0.0;
    SupportSet Support;
};

// Positive when p lies outside the circle; this is a difference of squares, not a length.
double Excess(const SupportCircle& circle, const Vector2d& p)
{
    return DistanceSquared(circle.Center, p) - circle.RadiusSquared;
}

SupportCircle DiameterCircle(const Vector2d& a, const Vector2d& b)
{
    SupportCircle circle;
    circle.Center = (a + b) * 0.5;
    circle.RadiusSquared = DistanceSquared(circle.Center, a);
    circle.Support = {{a, b}, 2};
    return circle;
}

SupportCircle ThroughCircle(const Vector2d& a, const Vector2d& b, const Vector2d& c, double epsilon)
{
    SupportCircle circle;
    ComputeCircumcircle2(a, b, c, epsilon, circle.Center, circle.RadiusSquared);
    circle.Support = {{a, b, c}, 3};
    return circle;
}

// Chooses among candidates in order: the smallest one that contains its remaining support points,
// or, when rounding lets none qualify, the one whose worst remaining point sticks out least.
class CandidatePicker
{
public:
    void Offer(const SupportCircle& candidate, const Vector2d* mustContain, int mustContainCount)
    {
        double worstExcess = -InfiniteDistanceSquared;
        for (int i = 0; i < mustContainCount; ++i)
        {
            const double excess = Excess(candidate, mustContain[i]);
            if (excess > worstExcess)
                worstExcess = excess;
        }
        if (worstExcess <= 0.0)
        {
            // The strict comparison lets the earlier candidate win a tie. A circle from a
            // degenerate triple carries InfiniteDistanceSquared, so it loses to a smaller one that
            // contains its points.
            if (!m_hasContaining || candidate.RadiusSquared < m_containing.RadiusSquared)
                m_containing = candidate;
            m_hasContaining = true;
        }
        else if (!m_hasFallback || worstExcess < m_fallbackExcess)
        {
            m_fallback = candidate;
            m_fallbackExcess = worstExcess;
            m_hasFallback = true;
        }
    }
    const SupportCircle& Best() const { return m_hasContaining ? m_containing : m_fallback; }

private:
    SupportCircle m_containing;
    SupportCircle m_fallback;
    double m_fallbackExcess = 0.0;
    bool m_hasContaining = false;
    bool m_hasFallback = false;
};

SupportCircle UpdateSupport(const SupportSet& support, const Vector2d& q, double epsilon)
{
    const Vector2d* s = support.Points;
    if (support.Count == 1)
        return DiameterCircle(s[0], q);

    CandidatePicker picker;
    if (support.Count == 2)
    {
        picker.Offer(DiameterCircle(s[0], q), &s[1], 1);
        picker.Offer(DiameterCircle(q, s[1]), &s[0], 1);
        // All three points define this circle, so nothing is left to check and the picker has a
        // containing candidate.
        picker.Offer(ThroughCircle(s[0], s[1], q, epsilon), nullptr, 0);
        return picker.Best();
    }
    const Vector2d rest0[2] = {s[1], s[2]};
    const Vector2d rest1[2] = {s[0], s[2]};
    const Vector2d rest2[2] = {s[0], s[1]};
    // Each candidate is built on q and leaves out one or two old support points, which it must
    // still contain.
    picker.Offer(DiameterCircle(s[0], q), rest0, 2);
    picker.Offer(DiameterCircle(q, s[1]), rest1, 2);
    picker.Offer(DiameterCircle(s[2], q), rest2, 2);
    picker.Offer(ThroughCircle(s[0], s[1], q, epsilon), &s[2], 1);
    picker.Offer(ThroughCircle(s[0], q, s[2], epsilon), &s[1], 1);
    picker.Offer(ThroughCircle(q, s[1], s[2], epsilon), &s[0], 1);
    return picker.Best();
}

bool IsNearSupport(const SupportSet& support, const Vector2d& q, double epsilon)
{
    for (int i = 0; i < support.Count; ++i)
    {
        // Here epsilon is compared with a squared distance: 1e-6 means closer than 0.001.
        if (DistanceSquared(support.Points[i], q) < epsilon)
            return true;
    }
    return false;
}
} // namespace

Circle2d ComputeMinimalEnclosingCircle2(const Vector2d* points, std::int64_t count, double epsilon)
{
    if (count <= 0 || points == nullptr)
        return Circle2d{};
    if (count == 1)
        return Circle2d{points[0], 0.0};

    // Visit the points in a scrambled but fixed order: stepping by a large prime modulo the count.
    const std::uint64_t n = std::uint64_t(count);
    // For count 7 the step is 5 and the first index 1, giving the order 1, 6, 4, 2, 0, 5, 3. A lap
    // reaches every point unless the count is a multiple of the prime.
    const std::uint64_t step = 4294967311ull % n;
    const std::uint64_t firstIndex = (n / 2 + 4294967311ull) % n;

    SupportCircle circle;
    circle.Center = points[firstIndex];
    circle.Support = {{points[firstIndex]}, 1};

    std::uint64_t lastEnlargement = 0;
    std::uint64_t position = 1;
    std::uint64_t index = (firstIndex + step) % n;
    // The position counts visits modulo n. Coming back to lastEnlargement means the other points
    // were all checked since the circle last grew.
    while (position != lastEnlargement)
    {
        const Vector2d& q = points[index];
        if (!IsNearSupport(circle.Support, q, epsilon) && Excess(circle, q) > 0.0)
        {
            const SupportCircle updated = UpdateSupport(circle.Support, q, epsilon);
            // Accepting only a larger radius keeps rounding from cycling between support sets
            // forever.
            if (updated.RadiusSquared > circle.RadiusSquared)
            {
                circle = updated;
                lastEnlargement = position;
            }
        }
        position = position + 1 == n ? 0 : position + 1;
        index = (index + step) % n;
    }
    return Circle2d{circle.Center, std::sqrt(circle.RadiusSquared)};
}

} // namespace ZV
