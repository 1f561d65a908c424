/*
 * Turns doubles into text and reads booleans, integers, cell identifiers and doubles back from it.
 * A reader takes its value from the front of the range, moves `position` past what it used and
 * raises RangeException for text that does not fit. Integers share one path through `long long`
 * and a range check. Doubles go through the standard conversions, with the payload of a nan
 * handled apart in both directions.
 */
#include "kox/reflection/text_form.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>

namespace Kox {
namespace {

// The parts of a double that is not a number. The standard readers drop the payload.
constexpr std::uint64_t payloadMask = (1ULL << 52) - 1;
// Just the top bit of the payload, 0x8000000000000. A nan that has it is written without a
// payload, and a bare `nan` reads back to it.
constexpr std::uint64_t usualPayload = 1ULL << 51;
constexpr std::string_view payloadStart = "(0x";

void pass(TextPosition& position, std::ptrdiff_t count) {
  position.positionIs(position.position() + static_cast<std::int32_t>(count));
}

template <class V>
V readInteger(TextPosition& position, TextPosition const& end) {
  long long const value = sequenceToValue(position, end, static_cast<long long*>(nullptr));
  // Refuses -1 for an `unsigned` or 70000 for a CellId, which the cast below would wrap.
  if (!std::in_range<V>(value)) throwRangeException(format("number %lld out of range", value));
  return static_cast<V>(value);
}

// Gives `nan` the payload that its text spells out, if it does.
double withPayload(double nan, std::string_view text) {
  std::uint64_t payload = usualPayload;
  if (text.ends_with(')')) {
    std::size_t const start = text.find(payloadStart);
    if (start == std::string_view::npos) throwRangeException("bad payload of nan");
    char const* const last = &text.back();
    auto const read = std::from_chars(&text[start + payloadStart.size()], last, payload, 16);
    // The digits must reach exactly to the closing parenthesis at `last`. A payload of 0 would
    // make the nan an infinity, and one above the mask would run into the exponent.
    if (read.ec != std::errc() || read.ptr != last || payload == 0 || payload > payloadMask) {
      throwRangeException("bad payload of nan");
    }
  }
  // The sign comes from the text and the payload replaces what the parser left, so `-nan(0x1)`
  // gives the bits fff0000000000001.
  auto const bits = std::bit_cast<std::uint64_t>(std::copysign(nan, text[0] == '-' ? -1.0 : 1.0));
  return std::bit_cast<double>((bits & ~payloadMask) | payload);
}

}  // namespace

String8 doubleToStrep(double value) {
  std::array<char, 32> buffer{};
  // The longest shortest form has 24 characters, as in -2.2250738585072014e-308, so the buffer
  // cannot run out.
  char const* const end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value).ptr;
  String8 text = std::string_view(buffer.data(), end - buffer.data());
  unsigned long long const payload = std::bit_cast<std::uint64_t>(value) & payloadMask;
  return std::isnan(value) && payload != usualPayload ? text + format("(0x%llx)", payload) : text;
}

bool sequenceToValue(TextPosition& position, TextPosition const& end, bool*) {
  String8 const word = sequenceToValue(position, end, static_cast<String8*>(nullptr));
  if (word != "true" && word != "false") throwRangeException("expected true or false");
  return word == "true";
}

int sequenceToValue(TextPosition& position, TextPosition const& end, int*) {
  return readInteger<int>(position, end);
}

unsigned sequenceToValue(TextPosition& position, TextPosition const& end, unsigned*) {
  return readInteger<unsigned>(position, end);
}

Cell::CellId sequenceToValue(TextPosition& position, TextPosition const& end, Cell::CellId*) {
  return readInteger<std::uint16_t>(position, end);
}

double sequenceToValue(TextPosition& position, TextPosition const& end, double*) {
  std::string_view const text = skipBlanks(position, end);
  double value = 0.0;
  auto const read = std::from_chars(text.data(), text.data() + text.size(), value);
  if (read.ec == std::errc::result_out_of_range) throwRangeException("number out of range");
  if (read.ec != std::errc()) throwRangeException("expected a number");
  pass(position, read.ptr - text.data());
  // Hands on only the characters read, so that a `)` further along is not taken for the end of a
  // payload.
  return std::isnan(value) ? withPayload(value, text.substr(0, read.ptr - text.data())) : value;
}

void checkNoJunk(TextPosition const& position) {
  if (position.eot()) return;
  throwRangeException(format("junk at column %lld deserializing %s",
                             static_cast<long long>(position.position()),
                             position.text().charPtr()));
}

}  // namespace Kox
