#pragma once

#include <cstdint>

// Seeded, stateless noise. Every texture is a pure function of position and seed, so two
// runs write the same bytes and no tile ever repeats.
namespace art
{
inline std::uint32_t hash (std::uint32_t x, std::uint32_t y, std::uint32_t seed)
{
    std::uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    return h ^ (h >> 13);
}

// Uniform in [0, 1).
inline float hash01 (int x, int y, std::uint32_t seed)
{
    return (float) (hash ((std::uint32_t) x, (std::uint32_t) y, seed) >> 8) * (1.0f / 16777216.0f);
}

// Uniform in [-1, 1).
inline float hashSigned (int x, int y, std::uint32_t seed)
{
    return hash01 (x, y, seed) * 2.0f - 1.0f;
}

// Smooth value noise in [-1, 1] with one lattice step per unit.
float valueNoise (float x, float y, std::uint32_t seed);

// Sum of octaves of value noise, each twice the frequency and half the amplitude.
float fbm (float x, float y, int octaves, std::uint32_t seed);

// Sequential generator for placing things (scratches, screw angles).
class Random
{
public:
    explicit Random (std::uint64_t seed) : state (seed) {}

    std::uint64_t next()
    {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    float uniform() { return (float) (next() >> 40) * (1.0f / 16777216.0f); }
    float range (float lo, float hi) { return lo + (hi - lo) * uniform(); }

private:
    std::uint64_t state;
};
}
