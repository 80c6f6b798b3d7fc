/*
 * Finishes a picture in place like a print: a gentle brightness falloff from the top left, an
 * off-centre vignette, and per-pixel grain whose red and blue factors get extra small noise from
 * separate seeds.
 */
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
        // A few percent brighter toward the top left, where the light is.
        const float falloff = (1.05f - 0.1f * v) * (1.02f - 0.04f * u);
        const float cx = (u - 0.47f) * 2.0f, cy = (v - 0.45f) * 2.0f;
        // The vignette is centred at u 0.47, v 0.45, with vertical distance weighted by 0.8 and
        // the darkening scaled by 0.16.
        const float vignette = 1.0f - 0.16f * smoothstep (0.45f, 1.6f, std::sqrt (cx * cx + cy * cy * 0.8f));
        const float grain = 1.0f + 0.03f * hashSigned (ix, iy, seed);
        const float chroma = 0.008f;
        p = { p.r * falloff * vignette * (grain + chroma * hashSigned (ix, iy, seed + 1)),
              p.g * falloff * vignette * grain,
              p.b * falloff * vignette * (grain + chroma * hashSigned (ix, iy, seed + 2)) };
    });
}
}
