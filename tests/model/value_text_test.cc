// ArgIndex and the two enumerations: their ranges and text forms.
#include <gmock/gmock.h>

#include <sstream>

#include "tests/support/raises.h"
#include "zorva/zorva.h"

namespace {

using Kox::RangeException;
using Kox::String8;
using Support::raised;
using Zorva::ArgIndex;
using Zorva::Suite;
using TestRun = Zorva::Test::Run;

constexpr char const* outOfRange = "ArgIndex::value < 0 or > ArgIndex::max not allowed";

// Uses the constructor that parses a range of characters, and lets whatever it throws reach the
// caller.
ArgIndex parseIndex(String8 const& text) {
  auto position = text.begin();
  return {position, text.end()};
}

template <class Value>
std::string streamed(Value const& value) {
  std::ostringstream stream;
  stream << value;
  return stream.str();
}

// Checks every way to and from a listed value.
template <class E>
void expectWord(unsigned number, std::string const& word, E (*fromNumber)(unsigned),
                E (*fromWord)(String8)) {
  // The cast checks nothing, which gives a value to compare with that does not depend on the
  // conversions under test.
  auto const value = static_cast<E>(number);
  EXPECT_EQ(fromNumber(number), value);
  EXPECT_EQ(fromWord(word), value);
  EXPECT_EQ(Zorva::stringValue(value).view(), word);
  EXPECT_EQ(streamed(value), word);
  String8 const quoted = Zorva::valueToStrep(value);
  // Only the strep form has quotes: number 1 streams as passed but becomes 'passed' here.
  EXPECT_EQ(quoted.view(), "'" + word + "'");
  auto position = quoted.begin();
  // The null pointer serves to pass the type. The call moves the position, which must end up
  // behind the closing quote.
  EXPECT_EQ(Zorva::sequenceToValue(position, quoted.end(), static_cast<E*>(nullptr)), value);
  EXPECT_TRUE(position.eot());
}

TEST(ArgIndex, RunsFromZeroToThirtyOne) {
  EXPECT_EQ(ArgIndex(31).value(), 31U);
  EXPECT_EQ(parseIndex("0").value(), 0U);
  EXPECT_EQ(parseIndex("31").value(), 31U);
  EXPECT_EQ(valueToStrep(ArgIndex(7)), "7");
  EXPECT_EQ(streamed(ArgIndex(20)), "20");
  for (unsigned const number : {32U, ~0U}) {
    EXPECT_EQ(raised<RangeException>([&] { return ArgIndex(number); }), outOfRange);
  }
  // 4294967301 is 2^32 + 5. Cut to 32 bits it would be 5, a valid index, so the range has to be
  // checked before the number is narrowed.
  for (char const* text : {"32", "-1", "4294967301"}) {
    EXPECT_EQ(raised<RangeException>([&] { parseIndex(text); }), outOfRange) << text;
  }
}

TEST(ArgIndex, NamesItsAttributeWhenTheTextIsNoNumber) {
  // The last text is all digits but exceeds 2^64 - 1, and it is reported like text that is no
  // number.
  for (char const* text : {"", "x", "99999999999999999999"}) {
    EXPECT_THAT(raised<RangeException>([&] { parseIndex(text); }), testing::HasSubstr("'value'"));
  }
}

TEST(Enumerations, ListedValuesGoToWordsAndBack) {
  unsigned number = 0;
  // The words stand in the order of their numbers, from none as 0 to interrupted as 4.
  for (char const* word : {"none", "passed", "failed", "skipped", "interrupted"}) {
    expectWord<TestRun::Result>(number++, word, TestRun::ResultInstance, TestRun::ResultInstance);
  }
  number = 0;
  for (char const* word : {"serial", "parallel"}) {
    expectWord<Suite::ExecutionType>(number++, word, Suite::ExecutionTypeInstance,
                                     Suite::ExecutionTypeInstance);
  }
}

TEST(Enumerations, UnlistedValuesPrintButDoNotConvert) {
  EXPECT_EQ(stringValue(TestRun::Result{5}), "Test::Run::Result(5)");
  // The number is printed as a signed one, so the largest unsigned value shows as -1.
  EXPECT_EQ(streamed(TestRun::Result{~0U}), "Test::Run::Result(-1)");
  EXPECT_EQ(valueToStrep(Suite::ExecutionType{2}), "'Suite::ExecutionType(2)'");

  EXPECT_EQ(raised<RangeException>([] { TestRun::ResultInstance(5); }), "Test::Run::Result");
  EXPECT_EQ(raised<RangeException>([] { Suite::ExecutionTypeInstance(2); }),
            "Suite::ExecutionType");
  // A bad word is reported with the short type name, a bad number with the qualified one.
  EXPECT_EQ(raised<RangeException>([] { Suite::ExecutionTypeInstance("none"); }), "ExecutionType");
  // Words must match exactly, in case, blanks and quotes. The length of 7 keeps the final NUL,
  // which a plain C string would lose.
  for (String8 const& word : {String8("Passed"), String8(" passed"), String8("'passed'"), String8(),
                              String8(std::string_view("passed\0", 7))}) {
    EXPECT_EQ(raised<RangeException>([&] { TestRun::ResultInstance(word); }), "Result") << word;
  }
}

}  // namespace
