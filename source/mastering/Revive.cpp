#include "Revive.h"

void Revive::prepare (double) {}

void Revive::process (float*, float*, int, float) noexcept {}
