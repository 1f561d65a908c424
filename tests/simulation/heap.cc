/*
 * Replaces the global operator new and delete with versions over malloc and free that count the
 * blocks in use.
 */
#include "tests/simulation/heap.h"

#include <cstdlib>
#include <new>

namespace {

std::size_t inUse = 0;

}  // namespace

std::size_t Simulation::blocksInUse() { return inUse; }

void* operator new(std::size_t size) {
  // malloc(0) may return null, which would pass for exhaustion here.
  void* const block = std::malloc(size ? size : 1);
  if (!block) throw std::bad_alloc();
  ++inUse;
  return block;
}

void operator delete(void* block) noexcept {
  if (block) --inUse;
  std::free(block);
}

void operator delete(void* block, std::size_t) noexcept { operator delete(block); }
