#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace Simulation {

// Random numbers that depend on the seed alone. The standard distributions differ between
// libraries, and compilers evaluate operands in different orders: draw once per expression.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}

  std::uint64_t next() {
    std::uint64_t bits = state_ += 0x9e3779b97f4a7c15;
    bits = (bits ^ bits >> 30) * 0xbf58476d1ce4e5b9;
    bits = (bits ^ bits >> 27) * 0x94d049bb133111eb;
    return bits ^ bits >> 31;
  }

  // From 0 to `limit` - 1.
  unsigned below(std::size_t limit) { return static_cast<unsigned>(next() % limit); }
  // Both ends included.
  unsigned between(unsigned low, unsigned high) { return low + below(high - low + 1); }
  bool percent(unsigned chance) { return below(100) < chance; }

  template <class Range>
  auto pick(Range const& choices) {
    return *(choices.begin() + below(choices.size()));
  }
  unsigned oneOf(std::initializer_list<unsigned> choices) { return pick(choices); }

 private:
  std::uint64_t state_;
};

}  // namespace Simulation
