// Attaching, registering and ending reactors.
#include <gtest/gtest.h>

#include "tests/support/recorder.h"

namespace {

using Kox::Ptr;
using Support::Recorder;
using Support::watch;
using Support::watchWeakly;
using Zorva::Config;

// Two entities and a journal for reactors to write to. told() raises modTime by one, so that each
// call is a change, and returns who heard it; an empty answer means nobody did.
class Reactor : public testing::Test {
 protected:
  // Who is told of a change, in order.
  std::string told(Ptr<Config> const& entity) {
    entity->modTimeIs(entity->modTime() + 1);
    return journal.take();
  }

  Support::Journal journal;
  Ptr<Config> one = Zorva::configFactory("one");
  Ptr<Config> two = Zorva::configFactory("two");
};

TEST_F(Reactor, IsCalledWhileRegisteredAndAttached) {
  auto const reactor = Kox::make<Recorder<Config>>(journal);
  EXPECT_EQ(reactor->countWord(), 0x20000001U);
  EXPECT_EQ(reactor->kox_bitSet().value(), 0x04000000U);
  EXPECT_EQ(reactor->name(), "");

  reactor->notifierIs(one);
  EXPECT_EQ(told(one), "");
  reactor->isRegisteredNotifieeIs(true);
  // Registering twice must not put the reactor on the list twice, or modTime would appear two
  // times below.
  reactor->isRegisteredNotifieeIs(true);
  EXPECT_EQ(told(one), "modTime");

  // An entity of another type is not accepted, but the reactor still leaves its old one and ends
  // up without a notifier.
  reactor->notifierIs(Zorva::dirFactory("of another type"));
  EXPECT_FALSE(reactor->notifier());
  EXPECT_EQ(told(one), "");
  reactor->notifierIs(two);
  EXPECT_EQ(reactor->name(), "two");
  EXPECT_EQ(told(two), "modTime");
  reactor->isRegisteredNotifieeIs(false);
  EXPECT_EQ(told(two), "");
}

TEST_F(Reactor, LosesItsPlaceOnlyByLeavingTheList) {
  auto const a = watch<Config>(one, journal, "a.");
  auto const b = watch<Config>(one, journal, "b.");
  // Setting the same notifier again and turning weak both leave a at the front.
  a->notifierIs(one);
  a->isWeakReferenceIs(true);
  EXPECT_EQ(told(one), "a.modTime b.modTime");

  a->hasNotificationActiveIs(false);
  a->hasNotificationActiveIs(false);
  EXPECT_EQ(told(one), "b.modTime");
  // One switch on undoes two switches off, but a comes back at the end of the list, behind b.
  a->hasNotificationActiveIs(true);
  EXPECT_EQ(told(one), "b.modTime a.modTime");

  a->isRegisteredNotifieeIs(false);
  a->hasNotificationActiveIs(false);
  a->hasNotificationActiveIs(true);
  EXPECT_EQ(told(one), "b.modTime") << "it was not registered when it was switched off";
}

TEST_F(Reactor, HoldsItsNotifierUnlessWeak) {
  for (bool const weak : {false, true}) {
    auto reactor = watch<Config>(one, journal);
    reactor->isWeakReferenceIs(weak);
    // The fixture's own reference, plus the reactor's when it is not weak.
    EXPECT_EQ(one->references(), weak ? 1U : 2U);
    reactor->notifierIs(two);
    EXPECT_EQ(one->references(), 1U);
    EXPECT_EQ(two->references(), weak ? 1U : 2U);
    // Changing the strength while attached takes or gives back the reference at once, and
    // destroying the reactor returns what it still holds.
    reactor->isWeakReferenceIs(!weak);
    EXPECT_EQ(two->references(), weak ? 2U : 1U);
    reactor = nullptr;
    EXPECT_EQ(two->references(), 1U);
  }
}

TEST_F(Reactor, MayEndItsNotifierByLettingGo) {
  // The exchange leaves the reactor with the only reference to the entity.
  auto const reactor = watch<Config>(std::exchange(one, nullptr), journal);
  reactor->notifierIs(std::exchange(two, nullptr));
  EXPECT_EQ(journal.take(), "") << "it had left the first list";
  // Turning weak gives up the last reference while the reactor is still on the list. It therefore
  // hears the entity end, and its notifier is cleared.
  reactor->isWeakReferenceIs(true);
  EXPECT_EQ(journal.take(), "zeroReferences");
  EXPECT_FALSE(reactor->notifier());
}

TEST_F(Reactor, ThatIsWeakOutlivesItsNotifier) {
  auto const registered = watchWeakly<Config>(one, journal);
  auto gone = watchWeakly<Config>(one, journal);
  auto const moved = watchWeakly<Config>(one, journal, "moved.");
  auto const unregistered = watchWeakly<Config>(one, journal);
  // This reactor is off the list but still attached, so the dying entity has to clear its notifier
  // as well. The one in gone is destroyed beforehand and must not be touched.
  unregistered->isRegisteredNotifieeIs(false);
  moved->notifierIs(two);
  gone = nullptr;

  one = nullptr;
  EXPECT_EQ(journal.take(), "zeroReferences");
  EXPECT_FALSE(registered->notifier());
  EXPECT_FALSE(unregistered->notifier());
  registered->notifierIs(two);
  // moved joined this list first, so it is told first.
  EXPECT_EQ(told(two), "moved.modTime modTime");
}

TEST_F(Reactor, LeavesTheListWhenDestroyedMarkedOrNot) {
  for (bool const marked : {false, true}) {
    // The returned reactor is a temporary, destroyed at the end of this statement, and must take
    // itself off the list whether marked or not.
    watch<Config>(one, journal)->koxMarkedForDeletionIs(marked);
    EXPECT_EQ(one->reactors().count(), 0U);
  }
}

TEST_F(Reactor, IsNotCalledDuringItsOwnDestruction) {
  struct Parting : Recorder<Config> {
    using Recorder::Recorder;
    // Changes the entity from within the destructor. notifier() still answers there, but the
    // reactor itself is not called; only other reports the change, without the prefix.
    ~Parting() override { notifier()->modTimeIs(1); }
  };
  auto reactor = Kox::make<Parting>(journal, "parting.");
  reactor->notifierIs(one);
  reactor->isRegisteredNotifieeIs(true);
  auto const other = watch<Config>(one, journal);
  reactor = nullptr;
  EXPECT_EQ(journal.take(), "modTime");
}

}  // namespace
