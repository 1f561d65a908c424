// The vocabulary of an attribute log. docs/wire-format.md gives the bytes.
#pragma once

#include <compare>
#include <cstdint>

#include "kox/core/ptr_interface.h"
#include "kox/core/string.h"

namespace Kox {

// Names an entity on one log. The identifier 0 stands for no entity.
class EntityId {
 public:
  // Bit 0 of the first word marks an identifier that both ends use; the bits above it are the
  // identifier's own.
  static constexpr std::uint64_t unifiedBit = 1;
  static constexpr unsigned unifiedBitCount = 1;

  constexpr EntityId() = default;
  constexpr explicit EntityId(std::uint64_t value) : value_(value) {}
  constexpr EntityId(std::uint32_t firstWord, std::uint32_t secondWord)
      : value_(std::uint64_t{secondWord} << 32 | firstWord) {}

  constexpr unsigned long long value() const { return value_; }
  // Whether both ends of the log use it. A Link allots no other kind.
  constexpr bool isUnified() const { return (value_ & unifiedBit) != 0; }
  constexpr std::uint32_t hash() const {
    return static_cast<std::uint32_t>(value_ >> unifiedBitCount);
  }
  constexpr auto operator<=>(EntityId const&) const = default;

 private:
  std::uint64_t value_ = 0;
};

// A type's qualified name, as a creation message carries it.
struct TypeId {
  String8 name;
};

// Selects the constructor that reads a value from a log.
struct StreamBogon {};

namespace NboAttrLog {

// The addressee of the messages that are for the log itself.
inline constexpr EntityId logId{1, 0};

// The framework's messages. They share the header field with the attribute numbers.
struct Message {
  static constexpr AttributeId marker = 0x80;
  static constexpr AttributeId publish = 0x81;
  static constexpr AttributeId release = 0x82;
  static constexpr AttributeId unknown = 0x83;
  static constexpr AttributeId resend = 0x84;
  static constexpr AttributeId settled = 0x85;
  static constexpr AttributeId acknowledgement = 0x86;  // Only the acceptor sends it.
  static constexpr AttributeId syncMode = 0x87;
  static constexpr AttributeId creation = 0x88;
  static constexpr AttributeId envelope = 0x90;  // Negated when it carries a removal.
};

// Whether a message changes what the peer holds, and so counts among the changes that the acceptor
// acknowledges. The answers and the log's bookkeeping do not.
constexpr bool isChange(AttributeId message) {
  return message != Message::settled && message != Message::acknowledgement &&
         message != Message::release && message != Message::unknown && message != Message::resend;
}

struct MsgHeader {
  // In `secondWord`: the payload ends with the identifier of a new member.
  static constexpr std::uint32_t memberAdd = 0x97;

  // The header on the wire, and the whole of a message that has no payload.
  static constexpr std::uint32_t wireSize = 25;
  static constexpr std::uint32_t frameSize = wireSize + 2;
  static constexpr std::uint8_t headerFlagBit = 1, lastFlagBit = 2;

  EntityId entityId;
  AttributeId attributeId = 0;
  bool headerFlag = true;  // False: the payload is exactly `firstWord` bytes long.
  std::uint32_t firstWord = 0;
  std::uint32_t secondWord = 0;
  bool lastFlag = false;
};

// Refuses bytes from the peer with an AttrLogException that says what was wrong with them.
[[noreturn]] void throwMalformed(String8 const& fault);

}  // namespace NboAttrLog
}  // namespace Kox
