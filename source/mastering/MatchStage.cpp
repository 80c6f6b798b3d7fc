#include "MatchStage.h"

#include <algorithm>
#include <cmath>

void MatchStage::prepare (double sampleRate) noexcept
{
    rate = sampleRate;
    maximumStepDb = (float) (slewDbPerSecond * updateInterval / rate);
    reset();
}

void MatchStage::reset() noexcept
{
    for (auto* lane : { &mid, &side })
    {
        lane->gains = lane->target;
        for (int s = 0; s < MatchEqDesign::sections; ++s)
        {
            const auto c = MatchEqDesign::coefficients (s, lane->gains[(size_t) s], rate);
            lane->coefficients[(size_t) s] = { c[0], c[1], c[2], c[3], c[4] };
        }
        lane->z1.fill (0.0);
        lane->z2.fill (0.0);
        lane->moving = false;
    }
    samplesToUpdate = 0;
}

void MatchStage::setTarget (const MatchEqDesign::Gains& midGains, const MatchEqDesign::Gains& sideGains) noexcept
{
    // A lane moves only toward a target it is not at: a flat stage that is told flat again
    // stays untouched (mid and side are not exact in floating point, so it must not run).
    mid.target = midGains;
    side.target = sideGains;
    mid.moving = mid.moving || mid.gains != mid.target;
    side.moving = side.moving || side.gains != side.target;
}

bool MatchStage::flat (const Lane& lane) const noexcept
{
    // Flat once the filters' memory has emptied too (two samples after the gains reached 0).
    const auto zero = [] (double x) { return x == 0.0; };
    return ! lane.moving && std::all_of (lane.gains.begin(), lane.gains.end(), [] (float g) { return g == 0.0f; })
           && std::all_of (lane.z1.begin(), lane.z1.end(), zero) && std::all_of (lane.z2.begin(), lane.z2.end(), zero);
}

bool MatchStage::isFlatAndSettled() const noexcept { return flat (mid) && flat (side); }

void MatchStage::step (Lane& lane) noexcept
{
    if (! lane.moving)
        return;
    bool arrived = true;
    for (int s = 0; s < MatchEqDesign::sections; ++s)
    {
        float& g = lane.gains[(size_t) s];
        const float t = lane.target[(size_t) s];
        if (g == t)
            continue;
        g = std::abs (t - g) <= maximumStepDb ? t : g + std::copysign (maximumStepDb, t - g);
        arrived = arrived && g == t;
        const auto c = MatchEqDesign::coefficients (s, g, rate);
        lane.coefficients[(size_t) s] = { c[0], c[1], c[2], c[3], c[4] };
    }
    lane.moving = ! arrived;
}

namespace
{
    // Transposed direct form II in double: low sections at 44.1 kHz sit close to the unit
    // circle. A wavefront: at step t section j takes sample t - j, which section j - 1 finished
    // a step before. Every section in a step is independent of the others, so the processor
    // overlaps their recursions instead of waiting on each in turn; each sample still meets
    // the same arithmetic, in the same order, as sample by sample. V is a double, or mid and
    // side side by side.
    template <typename V>
    void wavefront (const V (*c)[5], V* z1, V* z2, int sections, V* x, int n) noexcept
    {
        for (int t = 0; t < n + sections - 1; ++t)
        {
            const int first = std::max (0, t - n + 1), last = std::min (t, sections - 1);
            for (int j = first; j <= last; ++j)
            {
                const V* k = c[j];
                V& in = x[t - j];
                const V y = k[0] * in + z1[j];
                z1[j] = k[1] * in - k[3] * y + z2[j];
                z2[j] = k[2] * in - k[4] * y;
                in = y;
            }
        }
    }
}

// The sections of one lane that do something, their coefficients and memory held in locals
// while a stretch runs through them.
struct MatchStage::Cascade
{
    static constexpr int most = MatchEqDesign::sections;
    double c[most][5];
    double z1[most], z2[most];
    int index[most];
    int count = 0;
};

// Mid and side together, a section of each in one register pair: the same arithmetic on two
// numbers at once. A section is left out only when it does nothing in either lane (a flat
// section passes its input exactly: its coefficients are 1 and 0).
struct MatchStage::PairCascade
{
    using V = MatchStage::DoublePair;
    static constexpr int most = MatchEqDesign::sections;
    V c[most][5];
    V z1[most], z2[most];
    int index[most];
    int count = 0;

    static V pair (double a, double b) noexcept { return V { a, b }; }
};

bool MatchStage::idle (const Lane& lane, int s) noexcept
{
    // A flat section with empty memory passes its input as it is.
    return lane.gains[(size_t) s] == 0.0f && lane.z1[(size_t) s] == 0.0 && lane.z2[(size_t) s] == 0.0;
}

void MatchStage::load (const Lane& a, const Lane& b, PairCascade& cascade) noexcept
{
    cascade.count = 0;
    for (int s = 0; s < MatchEqDesign::sections; ++s)
    {
        if (idle (a, s) && idle (b, s))
            continue;
        const auto& ka = a.coefficients[(size_t) s];
        const auto& kb = b.coefficients[(size_t) s];
        auto* c = cascade.c[cascade.count];
        c[0] = PairCascade::pair (ka.b0, kb.b0);
        c[1] = PairCascade::pair (ka.b1, kb.b1);
        c[2] = PairCascade::pair (ka.b2, kb.b2);
        c[3] = PairCascade::pair (ka.a1, kb.a1);
        c[4] = PairCascade::pair (ka.a2, kb.a2);
        cascade.z1[cascade.count] = PairCascade::pair (a.z1[(size_t) s], b.z1[(size_t) s]);
        cascade.z2[cascade.count] = PairCascade::pair (a.z2[(size_t) s], b.z2[(size_t) s]);
        cascade.index[cascade.count++] = s;
    }
}

void MatchStage::store (const PairCascade& cascade, Lane& a, Lane& b) noexcept
{
    for (int j = 0; j < cascade.count; ++j)
    {
        const auto s = (size_t) cascade.index[j];
        a.z1[s] = cascade.z1[j][0];
        a.z2[s] = cascade.z2[j][0];
        b.z1[s] = cascade.z1[j][1];
        b.z2[s] = cascade.z2[j][1];
    }
}

void MatchStage::load (const Lane& lane, Cascade& cascade) noexcept
{
    cascade.count = 0;
    for (int s = 0; s < MatchEqDesign::sections; ++s)
    {
        if (idle (lane, s))
            continue;
        const auto& k = lane.coefficients[(size_t) s];
        auto& at = cascade.c[cascade.count];
        at[0] = k.b0; at[1] = k.b1; at[2] = k.b2; at[3] = k.a1; at[4] = k.a2;
        cascade.z1[cascade.count] = lane.z1[(size_t) s];
        cascade.z2[cascade.count] = lane.z2[(size_t) s];
        cascade.index[cascade.count++] = s;
    }
}

void MatchStage::store (const Cascade& cascade, Lane& lane) noexcept
{
    for (int j = 0; j < cascade.count; ++j)
    {
        lane.z1[(size_t) cascade.index[j]] = cascade.z1[j];
        lane.z2[(size_t) cascade.index[j]] = cascade.z2[j];
    }
}

void MatchStage::process (float* left, float* right, int numSamples) noexcept
{
    if (isFlatAndSettled())
        return;
    // In stretches between coefficient updates, each run through the sections as a wavefront,
    // mid and side of a sample side by side in one register. Each sample meets the same
    // arithmetic, in the same order, as it would sample by sample.
    // At rest the coefficients hold, so a stretch can be longer: the wavefront fills and
    // drains once per stretch.
    std::array<double, longestStretch> m;
    for (int start = 0; start < numSamples;)
    {
        if (samplesToUpdate == 0)
        {
            step (mid);
            step (side);
            samplesToUpdate = updateInterval;
        }
        const bool atRest = ! mid.moving && ! side.moving;
        const int n = std::min (atRest ? longestStretch : samplesToUpdate, numSamples - start);
        samplesToUpdate = atRest ? 0 : samplesToUpdate - n;
        float* l = left + start;
        float* r = right != nullptr ? right + start : nullptr;
        if (r == nullptr)
        {
            for (int i = 0; i < n; ++i)
                m[(size_t) i] = l[i];
            Cascade cascade;
            load (mid, cascade);
            wavefront (cascade.c, cascade.z1, cascade.z2, cascade.count, m.data(), n);
            store (cascade, mid);
            for (int i = 0; i < n; ++i)
                l[i] = (float) m[(size_t) i];
        }
        else
        {
            // Mid and side of each sample side by side in one register.
            std::array<DoublePair, longestStretch> ms;
            for (int i = 0; i < n; ++i)
                ms[(size_t) i] = DoublePair { 0.5f * (l[i] + r[i]), 0.5f * (l[i] - r[i]) };
            PairCascade cascade;
            load (mid, side, cascade);
            wavefront (cascade.c, cascade.z1, cascade.z2, cascade.count, ms.data(), n);
            store (cascade, mid, side);
            for (int i = 0; i < n; ++i)
            {
                const auto mo = (float) ms[(size_t) i][0], so = (float) ms[(size_t) i][1];
                l[i] = mo + so;
                r[i] = mo - so;
            }
        }
        start += n;
    }
}
