#pragma once

#include "kox/core/cxx20.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>

namespace Kox {

// A queue of bytes that grows as needed. A position counts the bytes since the queue was made, so
// it keeps its meaning when the storage wraps or moves. Callers stay between `begin` and `end`.
class RingBuffer {
 public:
  using Position = std::uint64_t;

  // Storage beyond `keptCapacity` is given back whenever the queue runs empty.
  explicit RingBuffer(std::size_t keptCapacity) : keptCapacity_(keptCapacity) {}

  Position begin() const { return begin_; }
  Position end() const { return end_; }
  std::size_t size() const { return static_cast<std::size_t>(end_ - begin_); }

  void append(void const* bytes, std::size_t count) {
    if (count == 0) return;  // `bytes` may be null then, which memcpy does not allow.
    if (count > capacity_ - size()) [[unlikely]] {
      grow(count);
    }
    write(end_, bytes, count);
    end_ += count;
  }

  void write(Position at, void const* bytes, std::size_t count) {
    std::size_t const index = indexOf(at);
    if (count < capacity_ - index) [[likely]] {
      std::memcpy(&storage_[index], bytes, count);
    } else {
      writeWrapped(at, static_cast<std::byte const*>(bytes), count);
    }
  }

  void read(Position at, void* bytes, std::size_t count) const {
    std::size_t const index = indexOf(at);
    if (count < capacity_ - index) [[likely]] {
      std::memcpy(bytes, &storage_[index], count);
    } else {
      readWrapped(at, static_cast<std::byte*>(bytes), count);
    }
  }

  // The bytes from `from` towards `to` that lie side by side: all of them, or those up to the wrap.
  std::span<std::byte const> run(Position from, Position to) const {
    std::size_t const index = indexOf(from);
    return {storage_.get() + index,
            std::min(static_cast<std::size_t>(to - from), capacity_ - index)};
  }
  // The first run. It stays readable until the next `lend` or `consume`, even if the queue grows.
  std::span<std::byte const> lend(Position to);

  // Drops bytes from the front, or from the back.
  void consume(std::size_t count) noexcept;
  void truncate(Position end) { end_ = end; }

 private:
  std::size_t indexOf(Position at) const {
    return static_cast<std::size_t>(at - origin_) & (capacity_ - 1);
  }
  void grow(std::size_t more);
  void writeWrapped(Position at, std::byte const* bytes, std::size_t count);
  void readWrapped(Position at, std::byte* bytes, std::size_t count) const;

  std::unique_ptr<std::byte[]> storage_;
  std::size_t capacity_ = 0;  // 0 or a power of two.
  Position origin_ = 0;       // The position that is stored first.
  Position begin_ = 0;
  Position end_ = 0;
  std::size_t const keptCapacity_;
  bool lent_ = false;
  std::unique_ptr<std::byte[]> lentStorage_;
};

}  // namespace Kox
