/*
 * Turns a match curve into gains for a fixed set of EQ sections by fitting their summed dB
 * response at the third-octave band centres. coefficients builds each section's normalised biquad,
 * and responseDb cascades them at one frequency. fit runs a damped Gauss-Newton loop: it takes
 * each section's slope by finite differences and solves the small normal equations with solve.
 * Sections and bands at or above 0.45 of the sample rate are left out; their gains stay 0 and they
 * pass audio unchanged.
 */
#include "MatchEqDesign.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace
{
    constexpr int bands = ThirdOctaveBands::count;
    constexpr double pi = 3.14159265358979323846;
    constexpr double airQ = 2.0;   // the air section: narrow, so it leaves 16 kHz to the shelf

    // At 44.1 kHz a section is used only while its centre is under 19845 Hz.
    bool active (int section, double sampleRate) noexcept { return MatchEqDesign::centreHz (section) < 0.45 * sampleRate; }

    // Solves a x = b in place for a small symmetric positive definite a (Gaussian elimination).
    template <int n>
    void solve (std::array<std::array<double, n>, n>& a, std::array<double, n>& b) noexcept
    {
        for (int i = 0; i < n; ++i)
        {
            int pivot = i;
            for (int r = i + 1; r < n; ++r)
                if (std::abs (a[(size_t) r][(size_t) i]) > std::abs (a[(size_t) pivot][(size_t) i]))
                    pivot = r;
            // Partial pivoting: the row with the largest entry in this column moves up, with its
            // right-hand side.
            std::swap (a[(size_t) i], a[(size_t) pivot]);
            std::swap (b[(size_t) i], b[(size_t) pivot]);
            const double d = a[(size_t) i][(size_t) i];
            // A near-zero pivot is skipped rather than divided by; back substitution then gives
            // that unknown 0.
            if (std::abs (d) < 1e-12)
                continue;
            for (int r = i + 1; r < n; ++r)
            {
                const double f = a[(size_t) r][(size_t) i] / d;
                for (int c = i; c < n; ++c)
                    a[(size_t) r][(size_t) c] -= f * a[(size_t) i][(size_t) c];
                b[(size_t) r] -= f * b[(size_t) i];
            }
        }
        for (int i = n - 1; i >= 0; --i)
        {
            double s = b[(size_t) i];
            for (int c = i + 1; c < n; ++c)
                s -= a[(size_t) i][(size_t) c] * b[(size_t) c];
            b[(size_t) i] = std::abs (a[(size_t) i][(size_t) i]) < 1e-12 ? 0.0 : s / a[(size_t) i][(size_t) i];
        }
    }
}

std::array<double, 5> MatchEqDesign::coefficients (int section, float gainDb, double sampleRate) noexcept
{
    // The identity section for a section out of range or with no gain.
    if (! active (section, sampleRate) || gainDb == 0.0f)
        return { 1.0, 0.0, 0.0, 0.0, 0.0 };
    // The square root of the linear gain, as both designs use it: +6 dB gives about 1.41.
    const double a = std::pow (10.0, gainDb / 40.0);
    const double w = 2.0 * pi * centreHz (section) / sampleRate;
    if (section == shelf)   // RBJ's high shelf, slope 1: near the Nyquist frequency a peak would narrow
    {
        const double alpha = std::sin (w) / 2.0 * std::sqrt (2.0), cosw = std::cos (w), root = 2.0 * std::sqrt (a) * alpha;
        const double a0 = (a + 1.0) - (a - 1.0) * cosw + root;
        return { a * ((a + 1.0) + (a - 1.0) * cosw + root) / a0, -2.0 * a * ((a - 1.0) + (a + 1.0) * cosw) / a0,
                 a * ((a + 1.0) + (a - 1.0) * cosw - root) / a0, 2.0 * ((a - 1.0) - (a + 1.0) * cosw) / a0,
                 ((a + 1.0) - (a - 1.0) * cosw - root) / a0 };
    }
    const double alpha = std::sin (w) / (2.0 * (section == air ? airQ : q)), cosw = std::cos (w);
    const double a0 = 1.0 + alpha / a;
    // Returned as b0, b1, b2, a1, a2, all divided by a0, the order responseDb reads them in.
    return { (1.0 + alpha * a) / a0, -2.0 * cosw / a0, (1.0 - alpha * a) / a0, -2.0 * cosw / a0, (1.0 - alpha / a) / a0 };
}

double MatchEqDesign::responseDb (const Gains& gains, double hz, double sampleRate) noexcept
{
    // z is e^(-jw), so z and z*z below stand for z^-1 and z^-2.
    const std::complex<double> z = std::polar (1.0, -2.0 * pi * hz / sampleRate);   // z^-1
    double db = 0.0;
    for (int s = 0; s < sections; ++s)
    {
        const auto c = coefficients (s, gains[(size_t) s], sampleRate);
        const auto h = (c[0] + c[1] * z + c[2] * z * z) / (1.0 + c[3] * z + c[4] * z * z);
        // Cascaded sections multiply, so their dB add; the floor keeps log10 finite.
        db += 20.0 * std::log10 (std::max (1e-12, std::abs (h)));
    }
    return db;
}

MatchEqDesign::Gains MatchEqDesign::fit (const MatchCurve::Bands& curve, double sampleRate) noexcept
{
    // Gauss-Newton on the response in dB at the band centres below 0.45 of the rate, with a
    // little damping so sections with nothing to do stay near flat.
    Gains gains {};
    std::array<bool, bands> counted {};
    for (int b = 0; b < bands; ++b)
        counted[(size_t) b] = ThirdOctaveBands::centreHz (b) < 0.45 * sampleRate;
    const auto residual = [&] (const Gains& g, int b) { return curve[(size_t) b] - responseDb (g, ThirdOctaveBands::centreHz (b), sampleRate); };

    constexpr double damping = 0.01, step = 0.1;
    for (int iteration = 0; iteration < 8; ++iteration)
    {
        std::array<std::array<double, bands>, sections> jacobian {};
        std::array<double, bands> r {};
        for (int b = 0; b < bands; ++b)
            r[(size_t) b] = counted[(size_t) b] ? residual (gains, b) : 0.0;
        for (int s = 0; s < sections; ++s)
        {
            if (! active (s, sampleRate))
                continue;
            auto moved = gains;
            moved[(size_t) s] += (float) step;
            for (int b = 0; b < bands; ++b)
                if (counted[(size_t) b])
                    jacobian[(size_t) s][(size_t) b] = (r[(size_t) b] - residual (moved, b)) / step;
        }
        std::array<std::array<double, sections>, sections> normal {};
        std::array<double, sections> rhs {};
        for (int i = 0; i < sections; ++i)
        {
            for (int j = 0; j < sections; ++j)
                for (int b = 0; b < bands; ++b)
                    normal[(size_t) i][(size_t) j] += jacobian[(size_t) i][(size_t) b] * jacobian[(size_t) j][(size_t) b];
            // Inactive sections have all-zero Jacobian rows; the extra 1 keeps their diagonal from
            // zero so solve gives them no step.
            normal[(size_t) i][(size_t) i] += damping + (active (i, sampleRate) ? 0.0 : 1.0);
            for (int b = 0; b < bands; ++b)
                rhs[(size_t) i] += jacobian[(size_t) i][(size_t) b] * r[(size_t) b];
        }
        solve<sections> (normal, rhs);
        for (int s = 0; s < sections; ++s)
            gains[(size_t) s] = active (s, sampleRate) ? std::clamp (gains[(size_t) s] + (float) rhs[(size_t) s], -largestSectionDb, largestSectionDb) : 0.0f;
    }
    return gains;
}
