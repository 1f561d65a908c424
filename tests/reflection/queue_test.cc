/*
 * Checks the sharing, version count and release of one queue, and the keys and iterators of
 * another.
 */
#include <gtest/gtest.h>

#include "tests/support/generic.h"

namespace {

using namespace Support;
using List = Kox::GenericIf::List;

TEST(LinkedQueue, CopiesShareTheValuesAndCountVersionsAfresh) {
  If const shared = name("a");
  List const source{shared, nullptr, genericValue(3U)};
  List copy(source);
  EXPECT_EQ(copy.version(), 0U);
  EXPECT_EQ(copy.deq(), shared);
  EXPECT_EQ(source.count(), 3U);

  copy = source;
  // Two in all, for the deq and for the assignment of three values.
  EXPECT_EQ(copy.version(), 2U);
  copy.enq(genericValue(true));
  EXPECT_EQ(text(genericValue(copy)), "['a', null, 3, true]");
  copy.deleteAll();
  EXPECT_EQ(shared->references(), 2U);
}

TEST(LinkedQueue, ALongQueueIsReleasedWhole) {
  If const shared = name("a");
  {
    List queue;
    // Releasing each link from within the one before it could exhaust the stack at this length.
    for (int i = 0; i < 300'000; ++i) queue.enq(shared);
  }
  EXPECT_EQ(shared->references(), 1U);
}

TEST(LinkQueue, AnIteratorGoesOnAfterItsKeyAndKeysAreNotReused) {
  Kox::LinkQueue<Kox::GenericIf> queue;
  for (char const* word : {"a", "b", "c", "d"}) queue.enq(name(word));
  auto it = queue.find(0);
  EXPECT_FALSE(it.hasBookmark());
  queue.deq();
  queue.deq();
  EXPECT_EQ(text(it.ptr()), "'a'");
  // Keys 0 and 1 are gone, so the next one after 0 is 2, the key of 'c'.
  it.advance();
  EXPECT_EQ(text(it.ptr()), "'c'");
  EXPECT_TRUE(it.hasBookmark());
  EXPECT_FALSE(queue.find(1));

  queue.deleteAll();
  queue.enq(name("e"));
  it.advance();
  // Keys 0 to 3 were used up by the first four words, and deleteAll does not start the count
  // again.
  EXPECT_EQ(it.key(), 4U);
  it.advance();
  EXPECT_FALSE(it);
}

}  // namespace
