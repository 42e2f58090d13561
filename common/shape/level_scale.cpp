/*
 * Maps levels to and from scale positions for the linear, log-like and decibel types. The
 * constructor turns the upper end into a level and clamps the floor. _computeCachedVars() then
 * derives the reciprocals and offsets that the mapping methods read. In decibel mode a position
 * counts one unit per 10 dB above the floor and runs linearly below it.
 */
#include <cfloat>
#include <cmath>

#include "qw_fm.h"
#include "qw_shape.h"

namespace qw
{

namespace
{
constexpr float kDbToLog2 = 0.1660964f; // 10^(dB/20) = 2^(dB * kDbToLog2)
// The inverse factor, 20 * log10(2): dB per doubling.
constexpr float kLog2ToDb = 6.0206f;
} // namespace

LevelScale::LevelScale(ScaleType t, float /*lower*/, float up, float floor)
    : type(t), floorDb(0.f), lower(0.f), upper(0.f), range(0.f), invRange(0.f)
{
    // Every user passes minus infinity dB for the lower end, which is level 0.
    if (std::isnan(up))
    {
        up = 0.f;
    }
    else if (t == kDecibel)
    {
        up = fm::exp2Acc(kDbToLog2 * up);
    }
    else if (t == kLogLike)
    {
        const float v = 0.94923425f * up + 0.050765775f;
        // A non-positive v gives minus infinity, which the clamp below turns into 0.
        up = v > 0.f ? 1.f + 0.23255815f * fm::log2Acc(v) : -INFINITY;
    }
    upper = up >= 0.f ? up : 0.f;
    // A NaN floor fails the comparison and becomes -1000 too.
    floorDb = floor >= -1000.f ? floor : -1000.f;
    _computeCachedVars();
}

void LevelScale::_computeCachedVars()
{
    if (!(floorDb >= -1000.f))
        floorDb = -1000.f;
    if (type == kDecibel)
    {
        // Below about -764 dB the floor level would round to zero; keep it the
        // smallest normal float so that the linear part stays finite.
        threshold = fm::exp2Acc(kDbToLog2 * floorDb);
        if (!(threshold >= FLT_MIN))
            threshold = FLT_MIN;
        invThreshold = 1.f / threshold;
        floorDbMinus10 = floorDb - 10.f;
        floorOffset = 0.1f * floorDb - 1.f;
        // With floor -60 dB and upper 1: threshold is 0.001, where both branches of scaleValue
        // give 1; upper maps to 7 and lower to 0, so normalised(0.001) = 1/7.
        mappedLower = scaleValue(lower);
        const float mappedUpper = scaleValue(upper);
        mappedRange = mappedUpper - mappedLower;
        // Zero inverses keep normalised() at 0 for finite input.
        if (mappedRange != 0.f && std::isfinite(mappedRange))
        {
            invMappedRange = 1.f / mappedRange;
            mappedLowerOverRange = mappedLower * invMappedRange;
        }
        else
        {
            invMappedRange = 0.f;
            mappedLowerOverRange = 0.f;
        }
    }
    else
    {
        threshold = invThreshold = floorDbMinus10 = floorOffset = 0.f;
        mappedRange = invMappedRange = mappedLower = mappedLowerOverRange = 0.f;
    }
    range = upper - lower;
    if (range == 0.f)
    {
        invRange = 0.f;
        lowerOverRange = 0.f;
    }
    else
    {
        invRange = 1.f / range;
        lowerOverRange = lower * invRange;
    }
}

float LevelScale::scaleValue(float v) const
{
    if (type != kDecibel)
        return v;
    if (v < threshold)
        return v * invThreshold;
    return (kLog2ToDb * fm::log2Acc(v) - floorDb) * 0.1f + 1.f;
}

float LevelScale::levelFromScale(float s) const
{
    if (type != kDecibel || std::isnan(s))
        return s;
    // Above 1, 10 * s + floorDb - 10 is the dB value: s = 7 with floor -60 gives 0 dB, level 1.
    if (s < 1.f)
        return s * threshold;
    return fm::exp2Acc((10.f * s + floorDbMinus10) * kDbToLog2);
}

float LevelScale::normalised(float v) const
{
    if (type == kDecibel)
        return (scaleValue(v) - mappedLower) * invMappedRange;
    return v * invRange - lowerOverRange;
}

float LevelScale::levelFromNormalised(float p) const
{
    if (type == kDecibel)
        return levelFromScale(p * mappedRange + mappedLower);
    return p * range + lower;
}

} // namespace qw
