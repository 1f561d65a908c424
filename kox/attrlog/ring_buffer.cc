/*
 * Covers the queue's slower paths: growth, copies that reach the wrap, and giving storage back. A
 * lent run survives growth because its block is parked in `lentStorage_` until the next `lend` or
 * `consume`.
 */
#include "kox/attrlog/ring_buffer.h"

#include <bit>
#include <limits>
#include <new>
#include <utility>

namespace Kox {
namespace {

constexpr std::size_t minCapacity = 4096;
constexpr std::size_t maxCapacity = std::numeric_limits<std::size_t>::max() / 4 + 1;

}  // namespace

std::span<std::byte const> RingBuffer::lend(Position to) {
  lentStorage_.reset();
  lent_ = to != begin_;
  return run(begin_, to);
}

void RingBuffer::consume(std::size_t count) noexcept {
  lent_ = false;
  lentStorage_.reset();
  begin_ += count;
  if (begin_ != end_) return;

  origin_ = begin_;  // Starting over keeps a lightly used queue unwrapped and in the cache.
  if (capacity_ > keptCapacity_) {
    storage_.reset();
    capacity_ = 0;
  }
}

void RingBuffer::grow(std::size_t more) {
  if (more > maxCapacity - size()) throw std::bad_alloc();
  // The sum is at most `maxCapacity`, itself a power of two, so rounding up cannot overflow. With
  // 3000 bytes held and 3000 more, 6000 becomes 8192.
  std::size_t const capacity = std::bit_ceil(std::max(size() + more, minCapacity));
  auto storage = std::make_unique_for_overwrite<std::byte[]>(capacity);
  read(begin_, storage.get(), size());
  // A second growth parks nothing, as the block it replaces was never lent.
  if (std::exchange(lent_, false)) lentStorage_ = std::move(storage_);
  storage_ = std::move(storage);
  capacity_ = capacity;
  origin_ = begin_;
}

void RingBuffer::writeWrapped(Position at, std::byte const* bytes, std::size_t count) {
  std::size_t const index = indexOf(at);
  // With capacity 4096 and index 4090, ten bytes split into six at the end and four at the start.
  std::size_t const first = std::min(count, capacity_ - index);
  std::copy_n(bytes, first, storage_.get() + index);
  std::copy_n(bytes + first, count - first, storage_.get());
}

void RingBuffer::readWrapped(Position at, std::byte* bytes, std::size_t count) const {
  std::span<std::byte const> const first = run(at, at + count);
  std::copy_n(first.data(), first.size(), bytes);
  std::copy_n(storage_.get(), count - first.size(), bytes + first.size());
}

}  // namespace Kox
