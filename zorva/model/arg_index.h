#pragma once

#include "kox/core/cxx20.h"

#include <compare>
#include <iosfwd>

#include "kox/core/exception.h"
#include "kox/core/string.h"

namespace Kox {
struct StreamBogon;
namespace NboAttrLog {
class In;
}
}  // namespace Kox

namespace Zorva {

// The position of an argument text, from 0 to `max`. Anything else raises Kox::RangeException.
class ArgIndex {
 public:
  class _Type;
  class GenericIf_;

  struct Attr {
    static constexpr Kox::AttributeId value = 2, max = 3, hash = 4;
  };

  static constexpr unsigned max = 31;

  constexpr ArgIndex() = default;
  ArgIndex(unsigned value) : value_(checked(value)) {}
  // Reads a decimal number from before `end` and moves `position` past it.
  ArgIndex(Kox::String8::IteratorConst& position, Kox::String8::IteratorConst const& end);
  // Reads a number from a log, and alone among the constructors does not check it.
  ArgIndex(Kox::NboAttrLog::In*, Kox::StreamBogon);

  static Kox::KoxType* _fwkType();
  Kox::KoxType* fwkType() const { return _fwkType(); }

  constexpr unsigned value() const { return value_; }
  constexpr unsigned hash() const { return value_; }
  friend constexpr auto operator<=>(ArgIndex const&, ArgIndex const&) = default;

 private:
  static unsigned checked(long long value) {
    if (value < 0 || value > max) {
      Kox::throwRangeException("ArgIndex::value < 0 or > ArgIndex::max not allowed");
    }
    return static_cast<unsigned>(value);
  }

  unsigned value_ = 0;
};

// The decimal number.
Kox::String8 valueToStrep(ArgIndex const&);
std::ostream& operator<<(std::ostream&, ArgIndex const&);

}  // namespace Zorva
