/*
 * Drives an intrusive linked list whose link, lrNext_, lives in the members themselves. After a
 * series of changes, letters() walks the list into a string and checks count() and tail() against
 * it, so a comparison of text also tests that bookkeeping.
 */
#include "kox/collections/list_raw.h"

#include <gtest/gtest.h>

#include <string>

#include "kox/core/ptr_interface.h"

namespace {

struct Letter : Kox::PtrInterface {
  explicit Letter(char value) : value(value) {}
  char value;
  Letter* lrNext_ = nullptr;
};

class ListRaw : public testing::Test {
 protected:
  using List = Kox::ListRaw<Letter>;

  std::string letters() const {
    std::string text;
    for (List::LrIterator it(&list); it; it.advance()) text += it.ptr()->value;
    EXPECT_EQ(list.count(), text.size());
    EXPECT_EQ(list.tail() ? list.tail()->value : '-', text.empty() ? '-' : text.back());
    return text;
  }

  Letter a{'a'}, b{'b'}, c{'c'}, d{'d'};
  List list;
};

TEST_F(ListRaw, KeepsItsEndsAndCountsItsChanges) {
  list.pushFront(b);
  list.pushBack(c);
  list.pushFront(a);
  list.remove(d);
  EXPECT_EQ(letters(), "abc");
  EXPECT_EQ(list.version(), 3U);

  list.remove(c);
  EXPECT_EQ(letters(), "ab");
  list.remove(a);
  list.pushBack(a);
  EXPECT_EQ(letters(), "ba");
  list.deleteAll();
  EXPECT_EQ(b.lrNext_, nullptr);
  list.pushBack(d);
  EXPECT_EQ(letters(), "d");
  list.remove(d);
  EXPECT_EQ(letters(), "");
  // Nine changes are counted: the first three pushes, two removals, a push, deleteAll once for
  // both members, a push and a removal. Removing d while it was absent added nothing.
  EXPECT_EQ(list.version(), 9U);
}

TEST_F(ListRaw, IteratorGoesOnFromARemovedMember) {
  list.pushBack(a);
  list.pushBack(b);
  List::LrIterator it(&list);
  // The iterator stands on a when a is unlinked, and must still find b.
  list.remove(a);
  it.advance();
  EXPECT_EQ(it.ptr(), &b);
}

}  // namespace
