/*
 * Cuts a byte stream into messages and picks out the markers and settlements. An incomplete
 * message waits in pending_ for later calls.
 */
#include "tests/simulation/markers.h"

#include "kox/attrlog/message.h"

namespace Simulation {
namespace {

// The head has the body's size at 0, the entity at 4 and the attribute at 12. A marker with a
// 12-byte body takes 26 + 12 + 1 = 39 bytes.
constexpr std::size_t headBytes = 26, endBytes = 1, markerBytes = 12;

// Reads big-endian, so 01 02 gives 258; the caller checks first that the bytes are there.
std::uint64_t wordAt(std::vector<std::byte> const& bytes, std::size_t at, std::size_t size) {
  std::uint64_t word = 0;
  for (std::size_t next = at; next < at + size; ++next) {
    word = word << 8 | std::to_integer<std::uint64_t>(bytes[next]);
  }
  return word;
}

}  // namespace

std::vector<MarkerScanner::Marker> MarkerScanner::feed(std::span<std::byte const> bytes) {
  pending_.insert(pending_.end(), bytes.begin(), bytes.end());
  std::vector<Marker> found;
  settledAt_.clear();
  std::size_t at = 0;
  while (pending_.size() - at >= headBytes) {
    std::size_t const size = wordAt(pending_, at, 4);
    if (pending_.size() - at < headBytes + size + endBytes) break;
    auto const number = static_cast<Kox::AttributeId>(wordAt(pending_, at + 12, 4));
    if (number == Kox::NboAttrLog::Message::settled) {
      ++settlements_;
      settledAt_.push_back(consumed_ + at + headBytes + size + endBytes);
    }
    if (number == Kox::NboAttrLog::Message::marker && size >= markerBytes) {
      found.push_back({wordAt(pending_, at + 4, 8),
                       static_cast<Kox::AttributeId>(wordAt(pending_, at + headBytes, 4)),
                       static_cast<std::uint32_t>(wordAt(pending_, at + headBytes + 4, 4)),
                       consumed_ + at + headBytes + size + endBytes});
    }
    at += headBytes + size + endBytes;
  }
  // Both steps use the same count, or later offsets would no longer count from the stream's first
  // byte.
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(at));
  consumed_ += at;
  return found;
}

}  // namespace Simulation
