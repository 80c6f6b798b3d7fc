#include "Noise.h"
#include "Parts.h"

#include <cmath>

namespace art
{
void developPhotograph (Canvas& canvas, std::uint32_t seed)
{
    const float W = (float) canvas.getWidth(), H = (float) canvas.getHeight();
    canvas.forEach (canvas.bounds(), [&] (int ix, int iy, Rgb& p)
    {
        const float u = ((float) ix + 0.5f) / W, v = ((float) iy + 0.5f) / H;
        // A few percent brighter toward the top, where the light is.
        const float falloff = 1.04f - 0.08f * v;
        const float cx = (u - 0.47f) * 2.0f, cy = (v - 0.45f) * 2.0f;
        const float vignette = 1.0f - 0.12f * smoothstep (0.5f, 1.6f, std::sqrt (cx * cx + cy * cy * 0.8f));
        const float grain = 1.0f + 0.03f * hashSigned (ix, iy, seed);
        const float chroma = 0.008f;
        p = { p.r * falloff * vignette * (grain + chroma * hashSigned (ix, iy, seed + 1)),
              p.g * falloff * vignette * grain,
              p.b * falloff * vignette * (grain + chroma * hashSigned (ix, iy, seed + 2)) };
    });
}
}
