/*
 * Builds smooth noise from the stateless lattice hash. valueNoise blends the signed hashes at the
 * four corners of a unit cell, and fbm sums several such layers, each on its own seed, into one
 * value.
 */
#include "Noise.h"

#include <cmath>

namespace art
{
namespace
{
// Quintic ease with zero slope and curvature at 0 and 1, so the blend shows no creases along
// lattice lines; fade (0.5) = 0.5.
float fade (float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }
}

float valueNoise (float x, float y, std::uint32_t seed)
{
    const float fx = std::floor (x), fy = std::floor (y);
    const int ix = (int) fx, iy = (int) fy;
    const float tx = fade (x - fx), ty = fade (y - fy);
    const float a = hashSigned (ix, iy, seed), b = hashSigned (ix + 1, iy, seed);
    const float c = hashSigned (ix, iy + 1, seed), d = hashSigned (ix + 1, iy + 1, seed);
    const float top = a + (b - a) * tx;
    const float bottom = c + (d - c) * tx;
    return top + (bottom - top) * ty;
}

float fbm (float x, float y, int octaves, std::uint32_t seed)
{
    float sum = 0.0f, amplitude = 0.5f, norm = 0.0f;
    for (int i = 0; i < octaves; ++i)
    {
        sum += amplitude * valueNoise (x, y, seed + (std::uint32_t) i * 7919u);
        norm += amplitude;
        // A rotation-free shear between octaves keeps lattice lines from stacking up.
        const float nx = x * 2.03f + y * 0.31f + 17.1f;
        y = y * 2.03f - x * 0.31f + 5.7f;
        x = nx;
        amplitude *= 0.5f;
    }
    // Dividing by the summed amplitudes keeps the result within [-1, 1]; with three octaves norm
    // is 0.875.
    return sum / norm;
}
}
