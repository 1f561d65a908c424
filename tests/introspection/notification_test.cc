/*
 * Follows a change from an entity through its generic interface to a client. Without an activity
 * the interface tells the client at once; with one it keeps changes until runPending() delivers
 * them. The client writes each attribute, with its key if there is one, to a journal, which
 * heard() empties. delivered() first checks that nothing arrived early, then runs the activity.
 */
#include <gmock/gmock.h>

#include "tests/support/generic.h"
#include "tests/support/recorder.h"

namespace {

using namespace Support;
using Kox::GenericIf;
using Kox::Ptr;

struct Client : GenericIf::Client {
  void onAttribute(GenericIf& source, Kox::AttributeId id,
                   Ptr<GenericIf const> const& key) override {
    journal.add(source.attributeString(id).charPtr() + (key ? "(" + text(key) + ")" : ""));
    // A key must be as const as the interface that reports it; the first test watches one entity
    // through a const interface to cover this.
    if (key) {
      EXPECT_EQ(key->isConst(), source.isConst());
    }
    // Runs after the entry is written, so the journal names the attribute even when the reaction
    // throws.
    if (reaction) reaction();
  }
  void onNotificationException(GenericIf&, Kox::AttributeId id) override {
    journal.add("exception(" + std::to_string(id) + ")");
    // Passes on the exception being handled, so this works only when called from within a handler.
    if (rethrows) throw;
  }

  Journal journal;
  std::function<void()> reaction;
  bool rethrows = false;
};

struct Notification : testing::Test, Catalogue {
  If watching(Ptr<Kox::Entity> const& entity, bool isConst = false) {
    If interface = genericValue(entity, isConst);
    interface->clientIs(client);
    return interface;
  }
  If deferring(Ptr<Kox::Entity> const& entity) {
    If interface = watching(entity);
    interface->activityIs(activity);
    return interface;
  }
  std::string heard() { return client->journal.take(); }
  std::string delivered() {
    EXPECT_EQ(heard(), "");
    activity->runPending();
    return heard();
  }

  Ptr<Client> const client = Kox::make<Client>();
  Ptr<Kox::ActivityConfig> const activity = Kox::make<Kox::ActivityConfig>();
};

TEST_F(Notification, EveryChangeButIsNondestructingArrivesOnceAndAtOnce) {
  std::vector<If> const interfaces{watching(config),  watching(dir, true), watching(script),
                                   watching(suite),   watching(node),      watching(scriptRun),
                                   watching(suiteRun)};
  config->modTimeIs(1);
  // Neither of these two changes is heard: the journal goes straight from modTime to subdir.
  config->isNondestructingIs(true);
  config->isNondestructingIs(false);
  dir->subdirIs("a");
  dir->contextIs(config);
  dir->cellIdIs(1);
  dir->testIs("b");
  dir->suiteIs("c");
  EXPECT_EQ(heard(), "modTime subdir('a') context cellId test('b') suite('c')");
  script->descriptionIs("d");
  script->showLogIs(true);
  suite->interactiveIs(true);
  suite->savedIs(true);
  script->argvIs(1, "e");
  script->runIs(2);
  // This arrives as node(1), a change of the node collection, and not under a name of its own.
  suite->lastTestIs(suite);
  suite->runIs(4);
  suite->executionIs(Zorva::Suite::parallel);
  node->pathIs("f");
  node->enabledIs(false);
  EXPECT_EQ(heard(),
            "description showLog interactive saved argv(1) run(2) node(1) run(4) execution path "
            "enabled");
  scriptRun->startTimeIs(1);
  scriptRun->finishTimeIs(2);
  scriptRun->outputIs("g");
  suiteRun->resultIs(Zorva::Test::Run::failed);
  suiteRun->passCountIs(1);
  suiteRun->failCountIs(1);
  scriptRun->exitCodeIs(1);
  scriptRun->argvIs(5, "h");
  suiteRun->runIs(6, scriptRun);
  EXPECT_EQ(heard(),
            "startTime finishTime output result passCount failCount exitCode argv(5) run(6)");
}

TEST_F(Notification, ACallbackWithoutAKeyIsNeverDeferred) {
  If const interface = deferring(dir);
  // The interface's adapter is the sole reactor on this entity, so the head of the list is that
  // adapter. Its callbacks are called directly, without a key.
  auto& adapter = static_cast<Zorva::Dir::NotifieeConst&>(*dir->reactors().head());
  adapter.onSubdir();
  adapter.onTest();
  adapter.onSuite();
  EXPECT_EQ(heard(), "subdir test suite");
}

TEST_F(Notification, DeferredChangesOfOneCollectionArriveAsOne) {
  If const interface = deferring(script);
  // Numbers only go up, so each run is a new key.
  unsigned id = 100;
  script->runIs(id++);
  EXPECT_EQ(delivered(), "run(100)");
  // One pending change keeps its key, while two or more merge into one notice without a key. A
  // tally that wrapped at 256 would make 256 changes look like none and 257 like one.
  for (unsigned const changes : {2, 255, 256, 257, 1000}) {
    for (unsigned i = 0; i < changes; ++i) script->runIs(id++);
    EXPECT_EQ(delivered(), "run") << changes;
  }
  EXPECT_EQ(delivered(), "");
}

TEST_F(Notification, DeferredChangesOfSeveralAttributesAllArrive) {
  If const interface = deferring(script);
  script->savedIs(true);
  script->savedIs(false);
  EXPECT_EQ(delivered(), "saved");
  script->runIs(1);
  script->showLogIs(true);
  // With more than one attribute pending, the single-valued ones are no longer told apart, so all
  // four arrive although only showLog changed. Collections still arrive only if they changed: run
  // keeps its one key and argv is left out.
  EXPECT_EQ(delivered(), "description showLog interactive saved run(1)");

  // Set by hand, this reports the collections too, without keys since none were recorded.
  interface->pendingAttributeId = GenericIf::everything;
  interface->handleNotification(activity.ptr());
  EXPECT_EQ(heard(), "description showLog interactive saved argv run");

  script->argvIs(1, "x");
  // The pending change leaves the old activity, which then delivers nothing. Taking the activity
  // away altogether delivers it on the spot.
  interface->activityIs(Kox::make<Kox::ActivityConfig>());
  EXPECT_EQ(delivered(), "");
  interface->activityIs(nullptr);
  EXPECT_EQ(heard(), "argv(1)");
}

TEST_F(Notification, AClientMayChangeTheEntityWhileChangesAreDelivered) {
  If const interface = deferring(dir);
  dir->subdirIs("a");
  dir->testIs("b");
  // Acts on the first notice only, or its own changes would call it again without end.
  client->reaction = [&, first = true]() mutable {
    if (!std::exchange(first, false)) return;
    dir->subdirIs("c");  // Being delivered.
    dir->testIs("d");    // Waiting, with a key.
    dir->suiteIs("e");   // Unchanged so far.
  };
  // The key a had already been taken out for delivery, so c arrives with a key of its own. For
  // test, b was still waiting when d came, and the two merge into a notice without a key.
  EXPECT_EQ(delivered(), "subdir('a') subdir('c') suite('e') context cellId test");
  EXPECT_TRUE(activity->idle());
}

TEST_F(Notification, AClientMayDropTheInterface) {
  If interface = deferring(dir);
  // The interface goes away inside its own callback, so the cellId change still pending is not
  // delivered.
  client->reaction = [&] { interface = nullptr; };
  dir->subdirIs("a");
  dir->cellIdIs(1);
  EXPECT_EQ(delivered(), "subdir('a')");
  EXPECT_TRUE(dir->reactors().empty());

  interface = deferring(dir);
  dir->cellIdIs(2);
  // Nothing is left to deliver to, and the activity must cope with the interface being gone.
  interface = nullptr;
  EXPECT_EQ(delivered(), "");

  // Inside its own operation, when it is all that holds the entity.
  interface = watching(Zorva::dirFactory("alone"));
  // The reaction set above drops the interface, and with it the entity, in the middle of this
  // call, which must still return the new member.
  EXPECT_EQ(text(call(interface, "test", Op::opSet, nullptr, list({name("t")}))), "'t'");
}

TEST_F(Notification, AClientThatThrowsLosesNoOtherChange) {
  If const interface = watching(dir);
  client->reaction = fail;
  dir->cellIdIs(1);
  // The exception is reported to the client with the id of the attribute, which differs from one
  // attribute to the next.
  EXPECT_EQ(heard(), "cellId exception(260)");

  interface->activityIs(activity);
  dir->subdirIs("a");
  dir->testIs("b");
  client->reaction = once(fail);
  EXPECT_EQ(delivered(), "subdir('a') exception(258) context cellId test('b')");

  dir->subdirIs("c");
  dir->testIs("d");
  client->reaction = once(fail);
  client->rethrows = true;
  // When the report throws as well, delivery stops and the exception leaves runPending(). The
  // changes not yet told stay pending for the next run.
  EXPECT_THROW(activity->runPending(), std::runtime_error);
  EXPECT_EQ(heard(), "subdir('c') exception(258)");
  EXPECT_EQ(delivered(), "context cellId test('d')");
}

TEST_F(Notification, AChangeDeliveredAtOnceDoesNotHideOneThatIsStillOwed) {
  If const interface = deferring(dir);
  dir->subdirIs("a");
  dir->testIs("owed");
  client->reaction = once(fail);
  client->rethrows = true;
  // Removing the activity starts delivery at once, and the exception cuts it short after subdir,
  // leaving the change of test owed.
  EXPECT_THROW(interface->activityIs(nullptr), std::runtime_error);
  dir->testIs("later");
  EXPECT_EQ(heard(), "subdir('a') exception(258) test('later')");
  interface->activityIs(activity);
  // The notice for test comes without a key, so it covers the owed member even though a later one
  // has been announced since.
  EXPECT_EQ(delivered(), "context cellId test");
}

TEST_F(Notification, SwitchesTakeTheAdapterOffTheListAndBack) {
  If const interface = watching(script);
  interface->hasNotificationActiveIs(false);
  EXPECT_TRUE(script->reactors().empty());
  interface->hasNotificationActiveIs(true);
  script->savedIs(true);
  // Marks the interface for deletion and silences it, so the showLog change below is missing from
  // the journal. Passing false lets it hear changes again.
  interface->koxDoZombieReactors(true);
  EXPECT_TRUE(interface->koxMarkedForDeletion());
  script->showLogIs(true);
  interface->koxDoZombieReactors(false);
  script->interactiveIs(true);
  EXPECT_EQ(heard(), "saved interactive");
  EXPECT_FALSE(interface->hasNotificationActive());
}

TEST_F(Notification, AnInterfaceMovesToAnotherEntityAndItsIteratorsStay) {
  auto old = Kox::make<Zorva::Script>("old");
  old->argvIs(0, "a");
  old->argvIs(1, "b");
  If const interface = watching(old);
  {
    // The iterator runs over the arguments of old. It must go on to the second one after the
    // interface has moved away and the test has dropped its own reference to old.
    auto it = interface->attributeIteratorConst(386);
    interface->notifierIs(script);
    // The interface has already moved, so this change is not heard.
    old->savedIs(true);
    old = nullptr;
    it.advance();
    EXPECT_EQ(text(it.ptr()), "'b'");
  }
  script->showLogIs(true);
  EXPECT_EQ(heard(), "showLog");

  // None of these is a script. The interface is left without an object, its operations throw, and
  // it does not hear suite change even while suite is the entity it was given.
  for (auto const& other : std::initializer_list<Ptr<Kox::PtrInterface>>{suite, dir, activity}) {
    interface->notifierIs(other);
    EXPECT_EQ(static_cast<Zorva::Script::GenericIf_&>(*interface).obj(), nullptr);
    EXPECT_THROW(call(interface, "saved", Op::opGet), Kox::TypeException);
    suite->savedIs(!suite->saved());
  }
  EXPECT_EQ(heard(), "");
}

}  // namespace
