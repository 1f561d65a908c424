/*
 * Follows a reference-counted object from its first reference to its destruction, using a subclass
 * whose hooks run test code when the count reaches zero and again in the destructor. The fixture
 * owns the object through one counted pointer and watches it through raw, which is not counted.
 * Destructor runs are added to deaths, which lives in the fixture and so can be read once the
 * object is gone. The last tests cover null pointers and exception ids.
 */
#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

#include "kox/kox.h"
#include "tests/support/raises.h"

namespace {

using Kox::Ptr;

struct Object : Kox::PtrInterface {
  explicit Object(int& deaths) : deaths(deaths) {}
  ~Object() override {
    ++deaths;
    if (atDestruction) atDestruction();
  }
  void zeroReferencesIs(bool) override {
    if (atZero) atZero();
  }
  unsigned koxAuditErrors(unsigned scope) const override { return scope + 1; }

  int& deaths;
  std::function<void()> atZero;
  std::function<void()> atDestruction;
  Ptr<Object> next;
};

class CountedObject : public testing::Test {
 protected:
  int deaths = 0;
  Ptr<Object> object = Kox::make<Object>(deaths);
  Object* const raw = object.ptr();
};

TEST_F(CountedObject, EndsWithItsLastReferenceWhateverItsFlags) {
  EXPECT_EQ(raw->countWord(), 1U);
  Ptr<Kox::PtrInterface const> copy = object;
  raw->hasNotificationActiveIs(true);
  raw->koxMarkedForDeletionIs(true);
  // The low digit is the two references; the two flags set above occupy the top bits and do not
  // disturb the count.
  EXPECT_EQ(raw->countWord(), 0xa0000002U);

  auto const& same = object;
  // Going through an alias makes this a self-assignment, which must not lose a reference.
  object = same;
  object = nullptr;
  EXPECT_EQ(deaths, 0);
  copy = nullptr;
  EXPECT_EQ(deaths, 1);
}

TEST_F(CountedObject, AssignmentStoresBeforeItReleases) {
  Object* const second = (raw->next = Kox::make<Object>(deaths)).ptr();
  Object* seen = nullptr;
  // The destructor hook reads object while the old value is being released, so it sees whether the
  // new pointer was already stored.
  raw->atDestruction = [&] { seen = object.ptr(); };
  object = raw->next;  // The source lives inside what is released.
  EXPECT_EQ(seen, second);
  EXPECT_EQ(deaths, 1);
}

TEST_F(CountedObject, NondestructingOutlivesItsReferences) {
  raw->isNondestructingIs(true);
  object = nullptr;
  EXPECT_EQ(raw->countWord(), 0x1f000000U);

  // Another flag in the top byte makes the comparison fail, yet switching the state off must still
  // end the object, which has no references left.
  raw->hasNotificationActiveIs(true);
  EXPECT_FALSE(raw->isNondestructing()) << "the whole top byte is compared";
  raw->isNondestructingIs(false);
  EXPECT_EQ(deaths, 1);
}

TEST_F(CountedObject, MayBeCountedWhileItDies) {
  // The temporary pointer raises the count and drops it to zero again inside both hooks; this must
  // not start a second destruction.
  raw->atZero = raw->atDestruction = [&] { EXPECT_TRUE(Ptr<Object>(raw)->isDying()); };
  object = nullptr;
  EXPECT_EQ(deaths, 1);
}

TEST_F(CountedObject, LivesOnWhenItsLastWordsKeepIt) {
  // The hook takes a new reference at zero, which calls the destruction off.
  raw->atZero = [&] { object = raw; };
  object = nullptr;
  ASSERT_EQ(deaths, 0);
  EXPECT_EQ(raw->countWord(), 1U);

  // A hook that throws does not keep the object alive.
  raw->atZero = [] { throw 1; };
  object = nullptr;
  EXPECT_EQ(deaths, 1);
}

// Deep in a chain the next object waits to be destroyed, and can still be found by a raw pointer.
TEST_F(CountedObject, ThatIsTakenBackWhileItWaitsIsNotToldOfZeroReferences) {
  Ptr<Object> takenBack;
  int toldWhileHeld = 0;
  Object* last = raw;
  for (int i = 0; i < 100; ++i) {
    Object* const next = (last->next = Kox::make<Object>(deaths)).ptr();
    next->atZero = [&, next] { toldWhileHeld += next->references() != 0; };
    last->atDestruction = [&, last, next] {
      // If letting go of next leaves the death count unchanged, its destruction was put off, and
      // the raw pointer takes it back in the meantime.
      int const before = deaths;
      last->next = nullptr;
      if (deaths == before) takenBack = next;
    };
    last = next;
  }
  object = nullptr;
  ASSERT_TRUE(takenBack);
  EXPECT_EQ(takenBack->countWord(), 1U);
  EXPECT_EQ(toldWhileHeld, 0);
  while (takenBack) takenBack = nullptr;
  // The first object and the 100 chained to it. Releasing takenBack may meet another postponed
  // object and refill it, which is why that release is a loop.
  EXPECT_EQ(deaths, 101);
}

TEST_F(CountedObject, CountsAreExactAcrossThreads) {
  Kox::VFPtrInterface::enableThreadSafePointers = true;
  // The switch is global, so the guard resets it even when an ASSERT leaves the test early.
  Kox::ScopeGuard const restore([] { Kox::VFPtrInterface::enableThreadSafePointers = false; });
  constexpr unsigned threadCount = 4, rounds = 200'000;
  Kox::String8 const text = "shared";
  {
    std::vector<std::jthread> threads;
    for (unsigned i = 0; i < threadCount; ++i) {
      threads.emplace_back([&] {
        for (unsigned round = 0; round < rounds; ++round) {
          std::pair const copies(object, text);
          // This increment has no matching release yet, while the copies balance out. Four threads
          // leave 800,000 extra references beside the fixture's one.
          raw->referencesInc();
        }
      });
    }
  }
  ASSERT_EQ(raw->references(), threadCount * rounds + 1);
  EXPECT_EQ(text, "shared");
  {
    std::vector<std::jthread> threads;
    for (unsigned i = 0; i < threadCount; ++i) {
      // Each thread owns a copy for as long as it runs, so the final release may fall to any
      // thread and must destroy the object once.
      threads.emplace_back([&, last = object] {
        for (unsigned round = 0; round < rounds; ++round) last->referencesDec();
      });
    }
    object = nullptr;
  }
  EXPECT_EQ(deaths, 1);
}

TEST_F(CountedObject, AuditSkipsANegativeScope) {
  EXPECT_EQ(raw->auditErrors(6), 7U);
  // As a signed number this scope is negative, so the answer is 0; had the override been asked, it
  // would have answered scope + 1.
  EXPECT_EQ(raw->auditErrors(0x80000006), 0U);
}

TEST(ValidPtr, RefusesNull) {
  EXPECT_EQ(Support::raised<Kox::RangeException>([] { Kox::ValidPtr<Object>(nullptr).ptr(); }),
            "null ValidPtr");
}

TEST(Exception, AddsItsOwnIdToThoseGiven) {
  EXPECT_EQ(Kox::RangeException("").ids().value(), 1ULL << 12);
  EXPECT_EQ(Kox::AttrLogEntityException("", Kox::Exception::IdBitArray().set(3)).ids().value(),
            1ULL << 42 | 1ULL << 3);
}

}  // namespace
