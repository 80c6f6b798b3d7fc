#include "MonoBass.h"

void MonoBass::prepare (double) {}

void MonoBass::process (float*, float*, int) noexcept {}
