#pragma once

#include <cstddef>

namespace Simulation {

// How many blocks from operator new have not been given back.
std::size_t blocksInUse();

}  // namespace Simulation
