/*
 * Converts the two enumerations between numbers, words and streams by way of the word tables in
 * Enumeration. A value's number is its index in its table, so reordering the words changes what is
 * read and written. Reading runs from sequenceToValue through fromSequence to fromWord and rejects
 * unlisted words, while writing goes through wordOf and accepts unlisted values.
 */
#include "zorva/model/enumerations.h"

#include <algorithm>

#include "kox/core/strep.h"

namespace Zorva {
namespace {

using Result = Test::Run::Result;
using ExecutionType = Suite::ExecutionType;
using Position = Kox::String8::IteratorConst;

template <class E>
E fromWord(Kox::String8 const& word) {
  auto const& words = Enumeration<E>::words;
  auto const found = std::find(words.begin(), words.end(), word.view());
  // Without this check the index of end() would be cast, and an unknown word would give a Result
  // of 5. A listed word gives its own index, so "failed" gives 2.
  if (found == words.end()) Kox::throwRangeException(Enumeration<E>::shortName);
  return static_cast<E>(found - words.begin());
}

template <class E>
E fromSequence(Position& position, Position const& end) {
  // The position has already moved past the word when an unlisted one raises the exception.
  return fromWord<E>(Kox::sequenceToValue(position, end, static_cast<Kox::String8*>(nullptr)));
}

template <class E>
Kox::String8 wordOf(E value) {
  // Keeps an unlisted number from indexing past the table. ExecutionType 2 becomes
  // "Suite::ExecutionType(2)", a text that fromWord does not read back.
  if (value < Enumeration<E>::words.size()) return Enumeration<E>::words[value];
  return Kox::format("%s(%d)", Enumeration<E>::name, static_cast<int>(value));
}

}  // namespace

Result Test::Run::ResultInstance(unsigned number) { return enumerationInstance<Result>(number); }
Result Test::Run::ResultInstance(Kox::String8 word) { return fromWord<Result>(word); }
Kox::String8 stringValue(Result value) { return wordOf(value); }
Kox::String8 valueToStrep(Result const& value) { return Kox::valueToStrep(wordOf(value)); }
std::ostream& operator<<(std::ostream& out, Result const& value) { return out << wordOf(value); }
Result sequenceToValue(Position& position, Position const& end, Result*) {
  return fromSequence<Result>(position, end);
}

ExecutionType Suite::ExecutionTypeInstance(unsigned number) {
  return enumerationInstance<ExecutionType>(number);
}
ExecutionType Suite::ExecutionTypeInstance(Kox::String8 word) {
  return fromWord<ExecutionType>(word);
}
Kox::String8 stringValue(ExecutionType value) { return wordOf(value); }
Kox::String8 valueToStrep(ExecutionType const& value) { return Kox::valueToStrep(wordOf(value)); }
std::ostream& operator<<(std::ostream& out, ExecutionType const& value) {
  return out << wordOf(value);
}
ExecutionType sequenceToValue(Position& position, Position const& end, ExecutionType*) {
  return fromSequence<ExecutionType>(position, end);
}

}  // namespace Zorva
