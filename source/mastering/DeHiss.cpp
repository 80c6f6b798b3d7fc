#include "DeHiss.h"

void DeHiss::prepare (double, int) { lastAmount = -1.0f; }

void DeHiss::updateShelfIfMoved (float amount) noexcept
{
    if (std::abs (amount - lastAmount) > 0.002f)
        lastAmount = amount;
}

void DeHiss::process (juce::AudioBuffer<float>&, int, int, const Settings&) noexcept {}
