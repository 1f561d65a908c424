// Hand-made messages for a link, and what a link answers, message by message.
#pragma once

#include <string>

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
