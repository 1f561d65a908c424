/*
 * Reverses a word by swapping neighbouring bits, then pairs, nibbles, bytes and halves.
 */
#include "kox/collections/hash_map.h"

namespace Kox {

unsigned bitReverse(unsigned word) {
  word = (word >> 1 & 0x55555555U) | (word & 0x55555555U) << 1;
  word = (word >> 2 & 0x33333333U) | (word & 0x33333333U) << 2;
  word = (word >> 4 & 0x0f0f0f0fU) | (word & 0x0f0f0f0fU) << 4;
  word = (word >> 8 & 0x00ff00ffU) | (word & 0x00ff00ffU) << 8;
  // Needs no mask, since each shift drops the other half.
  return word >> 16 | word << 16;
}

}  // namespace Kox
