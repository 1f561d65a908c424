// Text forms of values, and the readers that take them back.
#pragma once

#include "kox/core/cxx20.h"

#include "kox/core/string.h"

namespace Kox {

// As printf.
[[gnu::format(printf, 1, 2)]] String8 format(char const* pattern, ...);

// Decimal digits.
String8 valueToStrep(unsigned long long value);
// In single quotes. A quote or backslash follows a backslash; a control character is \xHH.
String8 valueToStrep(String8 const& value);

// For an error that quotes bytes from outside, which may be many and of any value: at most `limit`
// of them, escaped as by valueToStrep, and with every byte of 0x80 and above as \xHH too. So no
// control character and no such byte is passed on. "..." follows a text that was cut: after the
// closing quote in `excerptToStrep`, at the end of the bare `excerpt`, which escapes only a
// backslash.
inline constexpr std::size_t excerptBytes = 64;
String8 excerptToStrep(std::string_view bytes, std::size_t limit = excerptBytes);
String8 excerpt(std::string_view bytes, std::size_t limit = excerptBytes);
// The same for a full name, whose end says which entity it is: a long one keeps its start and its
// end, the entity's own name, with "..." between them.
String8 fullNameExcerpt(std::string_view bytes, std::size_t limit = excerptBytes);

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
