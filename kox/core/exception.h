#pragma once

#include "kox/core/cxx20.h"

#include <cstdint>
#include <exception>
#include <utility>

#include "kox/core/bit_set.h"
#include "kox/core/string.h"

namespace Kox {

// The base of everything that Kox and its users throw: a message and a set of exception ids.
class Exception : public std::exception {
 public:
  enum Id : int {
    noId = 0,
    internalId = 1,
    rangeId = 12,
    nameInUseId = 16,
    readOnlyId = 17,
    typeId = 20,
    constId = 21,
    badIndexAttrId = 22,
    opNotSupportedId = 23,
    unknownArgId = 24,
    unknownAttrId = 25,
    attrLogId = 41,
    attrLogEntityId = 42,
    entityIdUnavailableId = 47,
    attrLogRecordId = 48,
  };
  using IdBitArray = BitSet<64, std::uint64_t>;

  explicit Exception(String8 message, IdBitArray ids = {})
      : message_(std::move(message)), ids_(ids) {}

  char const* what() const noexcept override;
  String8 const& message() const noexcept { return message_; }
  IdBitArray ids() const noexcept { return ids_; }

 private:
  String8 message_;
  IdBitArray ids_;
};

// One class of exception per id, which it adds to the ids it is given.
template <Exception::Id id>
class ExceptionWithId : public Exception {
 public:
  explicit ExceptionWithId(String8 message, IdBitArray ids = {})
      : Exception(std::move(message), ids.set(id)) {}
};

// A rule of the framework was broken.
using InternalException = ExceptionWithId<Exception::internalId>;
// A value out of range, or a text that does not parse.
using RangeException = ExceptionWithId<Exception::rangeId>;
// A key that already stands for something else.
using NameInUseException = ExceptionWithId<Exception::nameInUseId>;
// A change of a read-only proxy.
using ReadOnlyException = ExceptionWithId<Exception::readOnlyId>;
// A malformed attribute log, or one that has failed or closed.
using AttrLogException = ExceptionWithId<Exception::attrLogId>;
// A reference on an attribute log to an entity of the wrong type.
using AttrLogEntityException = ExceptionWithId<Exception::attrLogEntityId>;
// The entity has no identifier on that log yet: try again later.
using EntityIdUnavailableException = ExceptionWithId<Exception::entityIdUnavailableId>;
// The record being written was dropped: write it again.
using AttrLogRecordException = ExceptionWithId<Exception::attrLogRecordId>;

[[noreturn]] void throwRangeException(String8 const& text);
[[noreturn]] void throwNameInUseException(String8 const& text);
[[noreturn]] void throwInternalException(String8 const& text);
// Raises a RangeException that repeats `cause` and names the attribute that was being read.
[[noreturn]] void rethrowFromDeserializeAttr(Exception const& cause, char const* attribute);

// Marks a scope whose author plans for one kind of exception. Kox neither logs nor traps a throw,
// so the mark is for the reader and costs nothing.
class [[maybe_unused]] Expect {
 public:
  constexpr explicit Expect(int /*exceptionId*/) noexcept {}
};

}  // namespace Kox
