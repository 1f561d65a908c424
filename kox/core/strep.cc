#include "kox/core/strep.h"

#include <algorithm>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "kox/core/exception.h"

namespace Kox {
namespace {

constexpr std::string_view blanks = " \t\n\r";
constexpr std::string_view hexDigits = "0123456789abcdef";

void advance(String8::IteratorConst& position, std::size_t count) {
  position.positionIs(position.position() + static_cast<std::int32_t>(count));
}

constexpr std::string_view quoteAndBackslash = "'\\";

// Appends the bytes. A backslash goes before each of `special`, and a control character, or with
// `highBytes` a byte of 0x80 and above, becomes \xHH.
void appendEscaped(std::string& text, std::string_view bytes, std::string_view special,
                   bool highBytes) {
  for (char const c : bytes) {
    auto const byte = static_cast<unsigned char>(c);
    if (special.find(c) != std::string_view::npos) {
      text += {'\\', c};
    } else if (byte < ' ' || byte == 0x7f || (highBytes && byte >= 0x80)) {
      text += {'\\', 'x', hexDigits[byte / 16], hexDigits[byte % 16]};
    } else {
      text += c;
    }
  }
}

// Reads the escape whose backslash stands before text[at], and moves `at` past it.
char unescape(std::string_view text, std::size_t& at) {
  if (at == text.size()) throwRangeException("text ends inside an escape");
  char const code = text[at++];
  if (code == '\\' || code == '\'' || code == '"') return code;

  std::string_view const digits = text.substr(at, 2);
  unsigned char byte = 0;
  auto const read = std::from_chars(digits.data(), digits.data() + digits.size(), byte, 16);
  if (code != 'x' || read.ptr - digits.data() != 2) throwRangeException("unknown escape in text");
  at += 2;
  return static_cast<char>(byte);
}

}  // namespace

String8 format(char const* pattern, ...) {
  std::va_list arguments;
  va_start(arguments, pattern);
  int const size = std::vsnprintf(nullptr, 0, pattern, arguments);
  va_end(arguments);

  std::string text(static_cast<std::size_t>(std::max(size, 0)), '\0');
  va_start(arguments, pattern);
  std::vsnprintf(text.data(), text.size() + 1, pattern, arguments);
  va_end(arguments);
  return text;
}

String8 valueToStrep(unsigned long long value) { return std::to_string(value); }

String8 valueToStrep(String8 const& value) {
  std::string text = "'";
  appendEscaped(text, value.view(), quoteAndBackslash, false);
  return text + '\'';
}

String8 excerptToStrep(std::string_view bytes, std::size_t limit) {
  std::string text = "'";
  appendEscaped(text, bytes.substr(0, limit), quoteAndBackslash, true);
  text += '\'';
  if (bytes.size() > limit) text += "...";
  return text;
}

String8 excerpt(std::string_view bytes, std::size_t limit) {
  std::string text;
  appendEscaped(text, bytes.substr(0, limit), "\\", true);
  if (bytes.size() > limit) text += "...";
  return text;
}

String8 fullNameExcerpt(std::string_view bytes, std::size_t limit) {
  if (bytes.size() <= limit) return excerpt(bytes, limit);
  // Most of it for the end: the start only says which tree.
  std::size_t const start = limit / 4;
  std::string text;
  appendEscaped(text, bytes.substr(0, start), "\\", true);
  text += "...";
  appendEscaped(text, bytes.substr(bytes.size() - (limit - start)), "\\", true);
  return text;
}

std::string_view skipBlanks(String8::IteratorConst& position, String8::IteratorConst const& end) {
  if (position.position() < 0 || position.position() >= end.position()) return {};
  std::string_view const text = position.rest().substr(0, end.position() - position.position());
  std::size_t const start = std::min(text.find_first_not_of(blanks), text.size());
  advance(position, start);
  return text.substr(start);
}

long long sequenceToValue(String8::IteratorConst& position, String8::IteratorConst const& end,
                          long long*) {
  std::string_view const text = skipBlanks(position, end);
  long long value = 0;
  auto const read = std::from_chars(text.data(), text.data() + text.size(), value);
  if (read.ec == std::errc::result_out_of_range) throwRangeException("number too large");
  if (read.ec != std::errc()) throwRangeException("expected a number");
  advance(position, read.ptr - text.data());
  return value;
}

String8 sequenceToValue(String8::IteratorConst& position, String8::IteratorConst const& end,
                        String8*) {
  std::string_view const text = skipBlanks(position, end);
  if (!text.starts_with('\'') && !text.starts_with('"')) {
    std::string_view const word = text.substr(0, text.find_first_of(blanks));
    advance(position, word.size());
    return word;
  }

  std::string value;
  for (std::size_t at = 1; at < text.size();) {
    char const c = text[at++];
    if (c == text.front()) {
      advance(position, at);
      return value;
    }
    value += c == '\\' ? unescape(text, at) : c;
  }
  throwRangeException("text lacks its closing quote");
}

}  // namespace Kox
