// Text forms of values, and the readers that take them back.
#pragma once

#include "kox/core/string.h"

namespace Kox {

// As printf.
[[gnu::format(printf, 1, 2)]] String8 format(char const* pattern, ...);

// Decimal digits.
String8 valueToStrep(unsigned long long value);
// In single quotes. A quote or backslash follows a backslash; a control character is \xHH.
String8 valueToStrep(String8 const& value);

// Each reader passes over leading blanks, takes one value from before `end` and moves `position`
// past it. The pointer only selects the overload. Malformed text raises RangeException.

// A decimal number with an optional minus sign.
long long sequenceToValue(String8::IteratorConst& position, String8::IteratorConst const& end,
                          long long*);
// A text in single or double quotes, or a bare word that ends at the next blank.
String8 sequenceToValue(String8::IteratorConst& position, String8::IteratorConst const& end,
                        String8*);

// Moves `position` past blanks and answers the bytes from there to `end`.
std::string_view skipBlanks(String8::IteratorConst& position, String8::IteratorConst const& end);

}  // namespace Kox
