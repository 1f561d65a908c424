// Unsigned numbers in network byte order, most significant byte first.
#pragma once

#include "kox/core/cxx20.h"

#include <bit>
#include <concepts>
#include <cstddef>
#include <cstring>

namespace Kox {

// Converts in either direction.
template <std::unsigned_integral Word>
Word networkOrder(Word word) {
  if constexpr (sizeof word == 1 || std::endian::native == std::endian::big) {
    return word;
  } else if constexpr (sizeof word == 2) {
    return __builtin_bswap16(word);
  } else if constexpr (sizeof word == 4) {
    return __builtin_bswap32(word);
  } else {
    return __builtin_bswap64(word);
  }
}

// Both move `at` past the number.
template <std::unsigned_integral Word>
void storeWord(std::byte*& at, Word word) {
  word = networkOrder(word);
  std::memcpy(at, &word, sizeof word);
  at += sizeof word;
}
template <std::unsigned_integral Word>
Word loadWord(std::byte const*& at) {
  Word word;
  std::memcpy(&word, at, sizeof word);
  at += sizeof word;
  return networkOrder(word);
}

}  // namespace Kox
