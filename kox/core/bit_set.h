#pragma once

#include "kox/core/cxx20.h"

#include <cassert>

namespace Kox {

// A set of the numbers 0 to bits - 1, in one word.
template <int bits, class Word>
class BitSet {
 public:
  constexpr bool test(int pos) const { return word_ & bitAt(pos); }
  constexpr BitSet& set(int pos) {
    word_ |= bitAt(pos);
    return *this;
  }
  constexpr BitSet& reset(int pos) {
    word_ &= ~bitAt(pos);
    return *this;
  }
  constexpr Word value() const { return word_; }
  constexpr bool operator==(BitSet const&) const = default;

 private:
  static constexpr Word bitAt(int pos) {
    // clang-format off
    assert(pos>=0 && pos<bits);
    // clang-format on
    return Word{1} << pos;
  }

  Word word_ = 0;
};

}  // namespace Kox
