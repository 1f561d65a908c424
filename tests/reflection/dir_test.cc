/*
 * Checks how a directory mounts entities by name, how the link to the parent follows, and which
 * entries are refused.
 */
#include <gtest/gtest.h>

#include "zorva/zorva.h"

namespace {

TEST(KoxDir, HoldsWhatIsMountedAndLeavesItWithoutAParent) {
  auto const lab = Zorva::dirFactory("lab");
  auto shelf = Kox::make<Kox::Dir>("shelf");
  auto const entry = shelf->entryIs(lab);
  EXPECT_EQ(shelf->entry("lab"), entry);
  EXPECT_EQ(shelf->entryIs(lab), entry);
  EXPECT_EQ(lab->parent(), shelf);
  EXPECT_FALSE(lab->parentAttr());
  // Mounting sets a parent but no parent attribute, while a member of a collection has both.
  EXPECT_EQ(lab->testIs("ping")->parentAttr()->name(), "test");

  EXPECT_EQ(shelf->entryDel("lab"), lab);
  EXPECT_FALSE(shelf->entry("lab"));
  shelf->entryIs(lab);
  // The lab outlives its shelf, so its parent has to be cleared.
  shelf = nullptr;
  EXPECT_FALSE(lab->parent());
}

TEST(KoxDir, RefusesWhatWouldNotBeATree) {
  auto const outer = Kox::make<Kox::Dir>("outer");
  auto const inner = Kox::make<Kox::Dir>("inner");
  outer->entryIs(inner);
  auto const lab = Zorva::dirFactory("lab");
  EXPECT_THROW(outer->entryIs(Zorva::dirFactory("inner")), Kox::NameInUseException);
  // In turn: nothing, an ancestor, the directory itself, the root, and an entity that has a parent
  // already.
  for (auto const& entity : std::initializer_list<Kox::Ptr<Kox::Entity>>{
           nullptr, outer, inner, Kox::Dir::root(), lab->testIs("ping")}) {
    EXPECT_THROW(inner->entryIs(entity), Kox::RangeException);
  }
  EXPECT_FALSE(inner->entryIteratorConst());
}

}  // namespace
