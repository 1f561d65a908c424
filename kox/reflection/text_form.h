// The text forms of everything that has a type object. Each reads back to the same value.
#pragma once

#include "kox/core/cxx20.h"

#include <concepts>
#include <string>
#include <typeinfo>

#include "cell/cell_id.h"
#include "kox/core/strep.h"
#include "kox/entity/entity.h"

namespace Kox {

// The shortest decimal that is the same double, or inf, or nan with its payload.
String8 doubleToStrep(double value);

template <class V>
String8 strepOf(V const& value) {
  if constexpr (std::is_same_v<V, bool>) {
    return value ? "true" : "false";
  } else if constexpr (std::is_integral_v<V>) {
    return std::to_string(value);
  } else if constexpr (std::is_same_v<V, double>) {
    return doubleToStrep(value);
  } else if constexpr (std::is_same_v<V, Cell::CellId>) {
    return std::to_string(value.value());
  } else {
    return valueToStrep(value);
  }
}

// Readers as in strep.h.
using TextPosition = String8::IteratorConst;
bool sequenceToValue(TextPosition& position, TextPosition const& end, bool*);
int sequenceToValue(TextPosition& position, TextPosition const& end, int*);
unsigned sequenceToValue(TextPosition& position, TextPosition const& end, unsigned*);
double sequenceToValue(TextPosition& position, TextPosition const& end, double*);
Cell::CellId sequenceToValue(TextPosition& position, TextPosition const& end, Cell::CellId*);

// A bare `null`, or the `uriPath()` of an entity under the root Dir, quoted or bare. A path that
// names nothing raises RangeException.
Ptr<Entity> sequenceToValueOfPtr(TextPosition& position, TextPosition const& end, PtrInterface*);
// Raises RangeException for the text before `position`, which names an object of another class.
[[noreturn]] void cannotConvert(TextPosition const& position, TextPosition const& end,
                                std::type_info const& wanted);

// The same, for a reference to a T. The pointer to a T or to a Ptr<T> only selects the overload.
template <std::derived_from<PtrInterface> T>
Ptr<T> sequenceToValue(TextPosition& position, TextPosition const& end, T*) {
  Ptr<Entity> const named = sequenceToValueOfPtr(position, end, nullptr);
  Ptr<T> object = dynamicCast<T>(named);
  if (named && !object) cannotConvert(position, end, typeid(T));
  return object;
}
template <class T>
Ptr<T> sequenceToValue(TextPosition& position, TextPosition const& end, Ptr<T>*) {
  return sequenceToValue(position, end, static_cast<T*>(nullptr));
}

// Raises RangeException unless the whole text has been read.
void checkNoJunk(TextPosition const& position);

// The value that the whole of `text` stands for.
template <class V>
V strepToValue(String8 const& text) {
  TextPosition position = text.begin();
  V value = [&]() -> V {
    if constexpr (std::constructible_from<V, TextPosition&, TextPosition>) {
      return V(position, text.end());
    } else {
      return sequenceToValue(position, text.end(), static_cast<V*>(nullptr));
    }
  }();
  checkNoJunk(position);
  return value;
}

}  // namespace Kox
