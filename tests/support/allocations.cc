/*
 * Replaces the global operator new and delete with forms over malloc and free that count calls per
 * thread and fail the one with a chosen number. Constructing an Allocations restarts the count and
 * sets that number; destroying it ends the failing but not the counting.
 */
#include "tests/support/allocations.h"

#include <cstdlib>
#include <new>

namespace {

thread_local std::size_t made = 0;
thread_local std::size_t failAt = 0;

void* allocate(std::size_t size) noexcept {
  // The first call counts as 1, so a failAt of 0 matches none. malloc(0) may return null, which
  // would look like a failure.
  return ++made == failAt ? nullptr : std::malloc(size ? size : 1);
}

}  // namespace

namespace Support {

Allocations::Allocations(std::size_t failing) {
  made = 0;
  failAt = failing;
}
Allocations::~Allocations() { failAt = 0; }
std::size_t Allocations::count() const { return made; }

}  // namespace Support

// Every form is replaced, because a sanitizer's own forms do not call one another.
void* operator new(std::size_t size) {
  if (void* const memory = allocate(size)) return memory;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, std::nothrow_t const&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, std::nothrow_t const&) noexcept { return allocate(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
