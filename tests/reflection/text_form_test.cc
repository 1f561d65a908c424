/*
 * Checks that values survive being written as text and parsed again. Entities are written as paths
 * from the root, so reading one must find the very same object, and one outside the root must be
 * refused even if its path looks like that of another. The last test pairs bad texts with a part
 * of the complaint that each must raise.
 */
#include <gmock/gmock.h>

#include <bit>
#include <limits>
#include <random>

#include "tests/support/generic.h"
#include "tests/support/raises.h"

namespace {

using namespace Support;
using Kox::KoxType;

template <class V>
V readBack(V const& value) {
  // The parser is taken from the type that the wrapped value reports, so a wrapper with the wrong
  // type would fail here too.
  If const shown = genericValue(value);
  return Kox::valueOf<V>(shown->type()->genericIf(shown->strRep(), false).ptr());
}

TEST(TextForm, ValuesReadBack) {
  std::string everyByte;
  for (int byte = 0; byte < 256; ++byte) everyByte += static_cast<char>(byte);
  // The text "null" has to come back as a string and not as a null value.
  for (Kox::String8 const bytes : {everyByte, std::string(), std::string("null")}) {
    EXPECT_EQ(readBack(bytes), bytes);
    EXPECT_EQ(readBack(Kox::Name(bytes)), bytes);
  }
  EXPECT_TRUE(readBack(true));
  EXPECT_FALSE(readBack(false));
  EXPECT_EQ(readBack(std::numeric_limits<int>::min()), std::numeric_limits<int>::min());
  EXPECT_EQ(readBack(0xffffffffU), 0xffffffffU);
  EXPECT_EQ(readBack(Cell::CellId(0xffff)).value(), 0xffff);
  EXPECT_EQ(readBack(Zorva::ArgIndex(31)).value(), 31U);
  EXPECT_EQ(readBack(Zorva::Test::Run::interrupted), Zorva::Test::Run::interrupted);
  EXPECT_EQ(readBack(Zorva::Suite::parallel), Zorva::Suite::parallel);
}

TEST(TextForm, AnyDoubleReadsBackBitForBit) {
  // Zeros, the smallest and largest numbers, infinities, and quiet NaNs with and without payload.
  std::vector<std::uint64_t> patterns{
      0, 1, 0x7fefffffffffffff, 0x7ff0000000000000, 0x7ff8000000000000, 0x7ff8000000000abc};
  // The fixed seed gives the same patterns in every run. The bit set is the highest of the
  // fraction, which makes any NaN among them a quiet one.
  std::mt19937_64 random(1);
  while (patterns.size() < 2000) patterns.push_back(random() | 0x0008000000000000);
  for (std::uint64_t const pattern : patterns) {
    // Flipping the top bit changes only the sign, which adds minus zero, minus infinity and the
    // negative NaNs.
    for (std::uint64_t const bits : {pattern, pattern ^ (std::uint64_t{1} << 63)}) {
      // Compared as bits, because a NaN is unequal to itself and the two zeros are equal to each
      // other.
      ASSERT_EQ(std::bit_cast<std::uint64_t>(readBack(std::bit_cast<double>(bits))), bits);
    }
  }
}

TEST(TextForm, EntitiesUnderTheRootReadBack) {
  Catalogue const lab;
  EXPECT_EQ(text(genericValue(lab.scriptRun)), "'/lab/test/ping/run/7'");
  auto const shelf = Kox::make<Kox::Dir>("");
  Kox::Dir::root()->entryIs(shelf);
  shelf->entryIs(lab.config);
  // An empty name is written as %, so the key "%" below needs another spelling to stay distinct
  // from it.
  EXPECT_EQ(lab.config->uriPath(), "/%/config");

  std::vector<Kox::Ptr<Kox::Entity>> entities{Kox::Dir::root(), shelf,    lab.config,  lab.dir,
                                              lab.scriptRun,    lab.node, lab.suiteRun};
  // Keys that contain separators, escapes, quotes or the name of a collection must not be taken
  // for a part of the path.
  for (Kox::Name const key : {"", "%", "a/b", "%2f", "..", "it's \"x\"\n", "subdir"}) {
    entities.push_back(lab.dir->subdirIs(key)->testIs(key));
  }
  entities.push_back(lab.dir->subdirIs(std::string_view("a\0b", 3)));
  entities.push_back(Kox::make<Zorva::Test::Run>(7, nullptr));  // Mounted by its empty name.
  shelf->entryIs(entities.back());
  for (auto const& entity : entities) EXPECT_EQ(readBack(entity), entity) << entity->uriPath();
  EXPECT_EQ(text(KoxType::typeNode("Zorva::Dir")->genericIf("null", false)), "null");
  // The root is not this test's own, so the shelf would stay mounted for later tests if it were
  // not removed.
  Kox::Dir::root()->entryDel("");
}

TEST(TextForm, AnEntityOutsideTheRootIsNotMistakenForOneUnderIt) {
  Catalogue const lab;
  // Each name makes the path of the stray resemble something else: an unnamed entry, the lab that
  // is under the root, a null, or an absolute path.
  for (char const* top : {"", "lab", "null", "/lab"}) {
    auto const stray = Zorva::dirFactory(top);
    EXPECT_THROW(readBack(stray), Kox::RangeException) << top;
    EXPECT_THROW(readBack<Kox::Ptr<Zorva::Script>>(stray->testIs("ping")), Kox::RangeException);
  }
}

TEST(TextForm, BadTextIsRefused) {
  Catalogue const lab;
  lab.suiteRun->runIs(1, lab.scriptRun);
  struct Case {
    char const *type, *text, *complaint;
  };
  // Several numbers lie just past a limit: 2147483648 is 2^31, 65536 is 2^16, and 32 follows the
  // last index. In /l%61b the escape stands for an a, but that spelling of /lab is not accepted.
  for (Case const& c : std::initializer_list<Case>{
           {"bool", "yes", "true or false"},
           {"int", "2147483648", "out of range"},
           {"U32", "-1", "out of range"},
           {"Cell::CellId", "65536", "out of range"},
           {"double", "1e999", "out of range"},
           {"double", "", "expected a number"},
           {"double", "nan(0x0)", "payload"},
           {"double", "nan()", "payload"},
           {"Kox::String8", "'open", "closing quote"},
           {"Zorva::ArgIndex", "7x", "junk at column 1 deserializing 7x"},
           {"Zorva::ArgIndex", "32", "ArgIndex::value < 0 or > ArgIndex::max not allowed"},
           {"Zorva::Test::Run::Result", "Passed", "Result"},
           {"Zorva::Dir", "/lab x", "junk at column 4"},
           {"Zorva::Dir", "/lab/test/ping", "cannot convert /lab/test/ping to Zorva::Dir"},
           {"Zorva::TestWalk", "/lab", "cannot convert"},
           {"Zorva::Dir", "", "no entity"},
           {"Zorva::Dir", "0x55d0c0de", "no entity"},
           {"Zorva::Dir", "/lab/", "no entity"},
           {"Zorva::Dir", "/l%61b", "no entity"},
           {"Zorva::Dir", "/lab/subdir", "no entity"},
           {"Zorva::Dir", "/lab/subdir/absent", "no entity"},
           {"Zorva::Test::Run", "/lab/test/ping/run/x", "expected a number"},
           {"Zorva::Test::Run", "/lab/suite/all/run/8/run/1", "no entity"},
       }) {
    auto const parse = [&] { KoxType::typeNode(c.type)->genericIf(c.text, false); };
    EXPECT_THAT(raised<Kox::RangeException>(parse), testing::HasSubstr(c.complaint)) << c.text;
  }
  // Looking up an absent subdirectory must not have created it.
  EXPECT_TRUE(lab.dir->subdirMap().empty());
}

}  // namespace
