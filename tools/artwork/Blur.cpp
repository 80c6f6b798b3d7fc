/*
 * In-place box blurs over a row-major float buffer, built on running sums. Gaussian blurs and
 * x-only smears are made by repeating these passes three times, with a radius derived from sigma.
 * Pixels past an edge repeat the edge value.
 */
#include "Blur.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace art
{
namespace
{
// The box radius whose three-fold repetition has the variance of a Gaussian of sigma.
int boxRadiusFor (float sigma)
{
    // Three boxes of radius r have a combined variance of r(r+1), which is solved against sigma
    // squared. Sigma 5 gives 4.52, which rounds to 5. Any sigma below about 0.87 gives 0, which
    // leaves the buffer unchanged.
    return std::max (0, (int) std::lround ((std::sqrt (4.0f * sigma * sigma + 1.0f) - 1.0f) * 0.5f));
}
}

void boxBlurRows (float* data, int width, int height, int radius)
{
    if (radius <= 0 || width <= 1)
        return;
    std::vector<float> line ((size_t) width);
    const float scale = 1.0f / (float) (2 * radius + 1);
    for (int y = 0; y < height; ++y)
    {
        float* row = data + (size_t) y * (size_t) width;
        // The row is overwritten as the window slides, so the sums read from this copy of the
        // original values.
        std::copy (row, row + width, line.begin());
        auto at = [&] (int x) { return line[(size_t) std::clamp (x, 0, width - 1)]; };
        float sum = 0.0f;
        for (int x = -radius; x <= radius; ++x)
            sum += at (x);
        for (int x = 0; x < width; ++x)
        {
            row[x] = sum * scale;
            // Slides the window one pixel: adds the sample entering on the right and drops the one
            // leaving on the left.
            sum += at (x + radius + 1) - at (x - radius);
        }
    }
}

void boxBlurColumns (float* data, int width, int height, int radius)
{
    if (radius <= 0 || height <= 1)
        return;
    // Walks down the rows with one running sum per column, so memory is read in order.
    std::vector<float> source (data, data + (size_t) width * (size_t) height);
    std::vector<float> sum ((size_t) width, 0.0f);
    // The clamped row index repeats the first or last row; for example, y = -2 reads row 0.
    auto row = [&] (int y) { return source.data() + (size_t) std::clamp (y, 0, height - 1) * (size_t) width; };
    for (int y = -radius; y <= radius; ++y)
    {
        const float* r = row (y);
        for (int x = 0; x < width; ++x)
            sum[(size_t) x] += r[x];
    }
    const float scale = 1.0f / (float) (2 * radius + 1);
    for (int y = 0; y < height; ++y)
    {
        float* out = data + (size_t) y * (size_t) width;
        const float* add = row (y + radius + 1);
        const float* remove = row (y - radius);
        for (int x = 0; x < width; ++x)
        {
            out[x] = sum[(size_t) x] * scale;
            sum[(size_t) x] += add[x] - remove[x];
        }
    }
}

void gaussianBlur (float* data, int width, int height, float sigma)
{
    const int radius = boxRadiusFor (sigma);
    for (int pass = 0; pass < 3; ++pass)
    {
        boxBlurRows (data, width, height, radius);
        boxBlurColumns (data, width, height, radius);
    }
}

void smearRows (float* data, int width, int height, float sigma)
{
    const int radius = boxRadiusFor (sigma);
    for (int pass = 0; pass < 3; ++pass)
        boxBlurRows (data, width, height, radius);
}
}
