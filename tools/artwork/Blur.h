#pragma once

// Box blurs over a row-major float buffer. Three box passes approximate a Gaussian closely
// enough for shadows and glows, and the running sums cost the same at any radius.
namespace art
{
// One box pass along x, radius in pixels, edges clamped.
void boxBlurRows (float* data, int width, int height, int radius);

// One box pass along y, radius in pixels, edges clamped.
void boxBlurColumns (float* data, int width, int height, int radius);

// Three box passes in each direction that together match a Gaussian of this sigma.
void gaussianBlur (float* data, int width, int height, float sigma);

// Three box passes along x only: streaks for brushed metal.
void smearRows (float* data, int width, int height, float sigma);
}
