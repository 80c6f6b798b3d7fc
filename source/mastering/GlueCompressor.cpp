#include "GlueCompressor.h"

void GlueCompressor::prepare (double) noexcept {}

void GlueCompressor::setThresholdAndRatio (float, float) noexcept {}

float GlueCompressor::process (float*, float*, int) noexcept
{
    return 0.0f;
}
