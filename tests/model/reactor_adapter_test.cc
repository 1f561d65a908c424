/*
 * Checks an adapter that passes a Script's notifications on to an owner without holding a
 * reference to either. Both recorders write to one journal, the earlier watcher with the prefix
 * "e.", so the expected strings show who was notified and in which order.
 */
#include "zorva/model/reactor_adapter.h"

#include <gtest/gtest.h>

#include "tests/support/recorder.h"

namespace {

using Kox::Ptr;
using Zorva::Script;

class ReactorAdapter : public testing::Test {
 protected:
  using Owner = Support::Recorder<Script>;
  using Adapter = Zorva::ReactorAdapter<Script, Owner>;

  Support::Journal journal;
  Ptr<Script> script = Kox::make<Script>("script");
  Ptr<Support::Recorder<Script>> earlier = Support::watchWeakly<Script>(script, journal, "e.");
  Ptr<Owner> owner = Kox::make<Owner>(journal);
  Ptr<Adapter> adapter = Kox::make<Adapter>(script, owner);
};

TEST_F(ReactorAdapter, ForwardsEverythingAndHoldsNothing) {
  earlier = nullptr;
  EXPECT_EQ(adapter->koxReactor(), owner);
  // The one reference is the fixture's own, so the adapter has added none.
  EXPECT_EQ(owner->references(), 1U);
  script->savedIs(true);
  owner->reaction = Support::fail;
  script->argvIs(2, "");
  script = nullptr;
  EXPECT_EQ(journal.take(), "saved argv(2) exception(386) zeroReferences");
  EXPECT_FALSE(owner->hasNotificationActive());
}

TEST_F(ReactorAdapter, IsSilentOnceDetachedEvenWithinAPass) {
  // The earlier watcher is notified first, so the owner goes while that same pass still has the
  // adapter ahead of it.
  earlier->reaction = [&] {
    adapter->detach();
    owner = nullptr;
  };
  script->savedIs(true);
  EXPECT_EQ(journal.take(), "e.saved");
}

TEST_F(ReactorAdapter, AsAZombieIsOffTheList) {
  adapter->koxDoZombieReactors(true);
  EXPECT_TRUE(adapter->koxMarkedForDeletion());
  script->savedIs(true);
  adapter->koxDoZombieReactors(false);
  script->showLogIs(true);
  EXPECT_EQ(journal.take(), "e.saved e.showLog showLog");
}

}  // namespace
