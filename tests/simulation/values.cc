/*
 * Draws the texts, names, numbers and unattached entities for a host's changes. Choices come from
 * the world's one random stream, so an added or dropped draw shifts whatever is drawn after it.
 * Long texts and the long name are slices of one block of letters, built on first use from its own
 * fixed seed without touching that stream.
 */
#include "tests/simulation/values.h"

namespace Simulation {
namespace {

constexpr unsigned longestText = 150'000;
// The spare letters let a text start at any offset from 0 to 4095 and still reach its full length.
constexpr unsigned textVariants = 4096;

// Letters without a period, so that a chunk in the wrong place or of the wrong text shows.
std::string_view letters() {
  static std::string const all = [] {
    std::string made(longestText + textVariants, ' ');
    Random random(0);
    for (char& letter : made) letter = static_cast<char>('a' + random.below(26));
    return made;
  }();
  return all;
}

}  // namespace

unsigned Values::number() {
  return random_.percent(70) ? random_.below(3) : static_cast<unsigned>(random_.next());
}

Kox::String8 Values::text() {
  constexpr unsigned oneChunk = 32'733;
  unsigned length = random_.below(3) * 5;
  if (random_.percent(host_.world().longTextPercent)) {
    length = random_.oneOf({20'000, oneChunk, oneChunk + 1, 2 * oneChunk, 70'000, longestText});
  }
  return letters().substr(random_.below(textVariants), length);
}

Kox::Name Values::name(unsigned number) {
  constexpr unsigned empty = 2, withOddBytes = 4, veryLong = 31;
  if (number == empty) return {};
  // The explicit length keeps the zero byte and what follows; without it the name would end at
  // "a/".
  if (number == withOddBytes) return std::string_view("a/\0\xff", 4);
  // No random offset, so that this number gives the same key each time.
  if (number == veryLong) return letters().substr(0, 70'000);
  return "k" + std::to_string(number);
}

Ptr<Entity> Values::stranger() {
  using namespace Zorva;
  // It shares its name with a root, and must not be taken for it.
  Kox::Name const name = random_.percent(20) ? rootNames[lab] : "stranger";
  switch (random_.below(9)) {
    case 0:
      return Kox::make<Config>(name);
    case 1:
      return Kox::make<Dir>(name);
    case 2:
      return Kox::make<Test>(name);
    case 3:
      return Kox::make<Script>(name);
    case 4:
      return Kox::make<Suite>(name);
    case 5:
      return Kox::make<Suite::Node>(7U, reference<Test>());
    case 6:
      return Kox::make<Test::Run>(7U, reference<Test>());
    case 7:
      return Kox::make<Script::Run>(7U, reference<Test>());
    default:
      return Kox::make<Suite::Run>(7U, reference<Test>());
  }
}

}  // namespace Simulation
