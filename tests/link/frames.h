// Hand-made messages for a link, and what a link answers, message by message.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "fuzz/frames.h"
#include "tests/support/links.h"

namespace Support {

using Fuzz::Frame;

// Bytes that were taken earlier, arriving now.
inline void deliver(Link& link, std::string const& bytes) {
  link.receive(std::as_bytes(std::span(bytes)));
}

inline void tell(Link& link, Frame const& frame) { deliver(link, frame.bytes()); }

// The messages, as the addressee and number of each, in hexadecimal. A settlement is left out.
inline std::string listed(std::string const& bytes) {
  std::string listed;
  for (Frame const& frame : Fuzz::framesOf(bytes)) {
    if (frame.number == Kox::NboAttrLog::Message::settled) continue;
    listed += Kox::format("%s%llx %x", listed.empty() ? "" : "; ",
                          static_cast<unsigned long long>(frame.entity), frame.number)
                  .view();
  }
  return listed;
}

// Where the first marker of that type for a pass over that collection is, or past the end.
inline std::size_t markerOf(std::vector<Frame> const& frames, std::int32_t collection,
                            Kox::StreamAdapter::AttrTransactionType type) {
  auto const isMarker = [&](Frame const& frame) {
    return frame.number == Kox::NboAttrLog::Message::marker &&
           Fuzz::wordAt<std::int32_t>(frame.payload, 0) == collection &&
           Fuzz::wordAt<std::uint32_t>(frame.payload, 4) == type;
  };
  return std::ranges::find_if(frames, isMarker) - frames.begin();
}

// What the link sends, taken.
inline std::string taken(Link& link) {
  auto const bytes = link.outgoing();
  std::string copied(reinterpret_cast<char const*>(bytes.data()), bytes.size());
  link.sent(bytes.size());
  return copied;
}

inline std::string answers(Link& link) { return listed(taken(link)); }

// What the link sends, once the peer has it.
inline std::string carried(Link& from, Link& to) {
  std::string const bytes = taken(from);
  deliver(to, bytes);
  return bytes;
}

}  // namespace Support
