// The words of the two enumerations, and their text forms.
#pragma once

#include "kox/core/cxx20.h"

#include <array>
#include <iosfwd>

#include "zorva/model/suite.h"
#include "zorva/model/test_run.h"

namespace Zorva {

// An enumeration's names, and its words in the order of their numbers.
template <class E>
struct Enumeration;

template <>
struct Enumeration<Test::Run::Result> {
  static constexpr char const* name = "Test::Run::Result";
  static constexpr char const* shortName = "Result";
  static constexpr std::array words{"none", "passed", "failed", "skipped", "interrupted"};
};

template <>
struct Enumeration<Suite::ExecutionType> {
  static constexpr char const* name = "Suite::ExecutionType";
  static constexpr char const* shortName = "ExecutionType";
  static constexpr std::array words{"serial", "parallel"};
};

// The value with that number. An unlisted one raises Kox::RangeException.
template <class E>
E enumerationInstance(unsigned number) {
  if (number >= Enumeration<E>::words.size()) Kox::throwRangeException(Enumeration<E>::name);
  return static_cast<E>(number);
}

// The word; for an unlisted value, a text such as "Test::Run::Result(7)".
Kox::String8 stringValue(Test::Run::Result);
Kox::String8 stringValue(Suite::ExecutionType);

// The same in single quotes.
Kox::String8 valueToStrep(Test::Run::Result const&);
Kox::String8 valueToStrep(Suite::ExecutionType const&);

// The same without quotes.
std::ostream& operator<<(std::ostream&, Test::Run::Result const&);
std::ostream& operator<<(std::ostream&, Suite::ExecutionType const&);

// Reads one word, quoted or bare, and moves `position` past it. The pointer only selects the
// overload. Anything but a listed word raises Kox::RangeException.
Test::Run::Result sequenceToValue(Kox::String8::IteratorConst& position,
                                  Kox::String8::IteratorConst const& end, Test::Run::Result*);
Suite::ExecutionType sequenceToValue(Kox::String8::IteratorConst& position,
                                     Kox::String8::IteratorConst const& end, Suite::ExecutionType*);

}  // namespace Zorva
