/*
 * Parses an ArgIndex from text and prints one as a decimal number, with parsed numbers going
 * through the same range check as the numeric constructor.
 */
#include "zorva/model/arg_index.h"

#include "kox/core/strep.h"

namespace Zorva {
namespace {

// Reads a signed, wider type, so that -1 reaches `checked` as -1 and is refused there.
long long readValue(Kox::String8::IteratorConst& position, Kox::String8::IteratorConst const& end) {
  try {
    return Kox::sequenceToValue(position, end, static_cast<long long*>(nullptr));
  } catch (Kox::RangeException const& failure) {
    Kox::rethrowFromDeserializeAttr(failure, "value");
  }
}

}  // namespace

ArgIndex::ArgIndex(Kox::String8::IteratorConst& position, Kox::String8::IteratorConst const& end)
    : value_(checked(readValue(position, end))) {}

Kox::String8 valueToStrep(ArgIndex const& index) {
  return Kox::valueToStrep(static_cast<unsigned long long>(index.value()));
}

std::ostream& operator<<(std::ostream& stream, ArgIndex const& index) {
  return stream << valueToStrep(index);
}

}  // namespace Zorva
