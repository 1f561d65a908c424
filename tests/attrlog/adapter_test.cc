// The life of a stream adapter, and how an entity finds, makes and removes one.
#include "tests/attrlog/log_end.h"
#include "tests/support/raises.h"
#include "tests/support/recorder.h"

namespace AttrLogTest {
namespace {

using Channel = Kox::MsgChannel::Constrainer::KoxEntry;
using Reactors = std::vector<Kox::PtrInterface const*>;

// What really reacts to the entity, in calling order.
Reactors reactorsOf(Kox::Entity const& entity) {
  Reactors all;
  for (Kox::Entity::ReactorList::LrIterator it(&entity.reactors()); it; it.advance()) {
    // The list holds reactor objects. This is the adapter or client behind each, which the tests
    // compare with their own pointers.
    all.push_back(it.ptr()->koxRawReactor());
  }
  return all;
}

// Leaves out 0x05700000, the bits that `koxNboAttrLogSaIs` does not change even when it is given
// 0xffffffff.
std::uint32_t notificationBits(Ptr<Adapter> const& adapter) {
  return adapter->kox_bitSet().value() & 0xfa8fffff;
}

TEST(Adapter, StandsOnceAtTheFrontWhileItIsActiveAndNoZombie) {
  Support::Journal journal;
  LogEnd a, b;
  auto const script = make<Script>("s");
  auto const client = Support::watch<Script>(script, journal);
  auto const first = a.serve(script), second = b.serve(script);
  // Each new adapter goes to the front, ahead of the earlier one and of the client that was there
  // before both.
  EXPECT_EQ(reactorsOf(*script), (Reactors{second.ptr(), first.ptr(), client.ptr()}));

  first->hasNotificationActiveIs(false);
  EXPECT_EQ(reactorsOf(*script), (Reactors{second.ptr(), client.ptr()}));
  first->hasNotificationActiveIs(true);
  second->koxDoZombieReactors(true);
  EXPECT_TRUE(second->koxMarkedForDeletion());
  EXPECT_EQ(reactorsOf(*script), (Reactors{first.ptr(), client.ptr()}));
  // Ending the zombie state puts the adapter back at the front, although its flag reads inactive.
  // The flag alone therefore does not tell whether the entity calls the adapter.
  second->koxDoZombieReactors(false);
  EXPECT_EQ(reactorsOf(*script), (Reactors{second.ptr(), first.ptr(), client.ptr()}));
  EXPECT_FALSE(second->hasNotificationActive());

  // The first adapter has left and rejoined the list twice over by now if it was registered
  // double, so a single message shows that it stands there once.
  script->savedIs(true);
  EXPECT_TRUE(a.wrote("3 106 01"));
}

TEST(Adapter, CountsItsEntityUnlessWeakAndLeavesNothingBehind) {
  LogEnd log;
  auto const script = make<Script>("s");
  for (std::uint32_t const flags : {0x0U, 0x40U}) {
    auto adapter = make<Script::KoxNboAttrLogSa>(flags, script, 0, log.out, nullptr);
    // One reference is the test's own. The adapter adds a second with flags 0 and none with 0x40.
    EXPECT_EQ(script->references(), flags == 0 ? 2U : 1U);
    Ptr const reactor(&adapter->ownReactor());  // As a dispatch under way would hold it.
    adapter = nullptr;
    EXPECT_EQ(script->references(), 1U);
    EXPECT_TRUE(script->reactors().empty());
    EXPECT_FALSE(reactor->koxReactor());
    // The reactor has outlived its adapter, so the call must end in the reactor and write nothing.
    reactor->onSaved();
    EXPECT_TRUE(log.wrote(""));
  }
}

TEST(Adapter, FollowsItsNotifierAndOutlivesTheOldOne) {
  LogEnd log;
  auto old = make<Script>("old");
  auto const next = make<Script>("next");
  auto const adapter = make<Script::KoxNboAttrLogSa>(0, old, 0, log.out, nullptr);
  adapter->notifierIs(next);
  old->savedIs(true);
  old = nullptr;
  // The base class part has its own way to a reactor. A raw pointer left in it would dangle,
  // because the last reference to `old` has just gone.
  EXPECT_FALSE(adapter->PlainTest::KoxNboAttrLogSa::ownReactor().rawNotifier());
  // Switching off and on registers the adapter anew, and this has to happen at `next`. The saving
  // of `old` must not show in the log.
  adapter->hasNotificationActiveIs(false);
  adapter->hasNotificationActiveIs(true);
  next->showLogIs(true);
  EXPECT_TRUE(log.wrote("3 103 01"));
}

// Runs every operation that would write or apply something.
void exercise(LogEnd& log, Script::KoxNboAttrLogSa& adapter) {
  unsigned key = 1;
  for (Kox::AttributeId const id : {6, 0x102, 0x103, 0x182, 0x183})
    adapter.doNotification(id, &key);
  adapter.koxHandleArgvSerializeSing(1, "x", false);
  adapter.koxHandleRunSerializeSing(1, make<Script::Run>(1, nullptr));
  // This is the one call here that is expected to raise. The others have to return quietly.
  EXPECT_THROW(
      adapter.runNboAttrLogAdapterIs(0, make<Script::Run>(1, nullptr), 1, log.out, nullptr),
      Kox::RangeException);
  adapter.koxInstantiateSerialize();
  adapter.doSerializeOrphan();
  adapter.sendTransactionMarker(0x183, Adapter::attrTransactionBegin, 0);
  EXPECT_EQ(adapter.handleAttrFlowOut(0), 0);
  adapter.freeResyncState(nullptr);
  // If this were applied, the 01 would switch `showLog` on, which the caller checks afterwards.
  log.apply(adapter, 0x103, "01");
  adapter.handleAttrTransaction(0x183, Adapter::attrTransactionEnd, 0);
}

TEST(Adapter, WithNoEntityOfItsClassOrNoLogWritesAndAppliesNothing) {
  // The first three take the entity away, two of them by offering an object of another class,
  // which counts as none. The last keeps the entity and takes the log.
  std::function<void(Adapter&)> const losses[] = {
      [](Adapter& adapter) { adapter.notifierIs(nullptr); },
      [](Adapter& adapter) { adapter.notifierIs(make<Suite>("other")); },
      [](Adapter& adapter) { adapter.notifierIs(make<Channel>()); },
      [](Adapter& adapter) { adapter.doRemountSelf(nullptr); },
  };
  for (auto const& lose : losses) {
    SCOPED_TRACE(&lose - losses);
    LogEnd log;
    auto const script = make<Script>("s");
    script->runIs(1);
    auto const adapter = log.serve(script);
    adapter->isWeakReferenceIs(false);
    lose(*adapter);
    // With a log left, it was the entity that got lost, so the notifier is null. Without one, it
    // is still the script.
    EXPECT_EQ(adapter->notifier(), adapter->nboAttrLogOut() ? nullptr : script);
    exercise(log, *adapter);
    EXPECT_TRUE(log.wrote(""));
    // These two check the incoming half of `exercise`: the value for 0x103 was not applied, and
    // run 1 survived the lone end marker for 0x183.
    EXPECT_FALSE(script->showLog());
    EXPECT_TRUE(script->run(1));
  }
}

TEST(Adapter, OnALogWithNoWayBackWritesWhatItCanAndReadsNothing) {
  // Made without an In, unlike the log of a LogEnd, so the adapter has no stream to fall back on
  // when it is handed a null one.
  auto const out = make<Out>(0x40000);
  auto const script = make<Script>("s");
  Ptr<Adapter> const adapter = script->koxNboAttrLogSaIs(0, 0, out, nullptr);
  adapter->handleAttrDeserialization(0x103, {}, 1, nullptr);
  adapter->handleAttrTransaction(0x102, Adapter::attrTransactionBegin, 0);
  script->savedIs(true);
  // From here on changes are dropped, not queued. No flow is left waiting, and the deletion at the
  // end finds no adapter on this log.
  out->readyIs(false);
  script->showLogIs(true);
  script->descriptionIs("dropped");
  script->argvIs(0, "dropped");
  EXPECT_FALSE(adapter->flowOut());
  // The adapter was never bound to a demuxer, and its message carries the identifier 0.
  EXPECT_TRUE(areMessages(drain(*out), "0 106 01"));
  EXPECT_FALSE(script->koxNboAttrLogSaDel(out));
}

// A class derived from an adapter's class has its own callbacks run where a flow resumes, a change
// is replayed or a plain value arrives in stream mode, and never in place of what a change of the
// entity writes, nor for a text in stream mode.
TEST(Adapter, OfADerivedClassRunsItsCallbacksOnlyOnResumeAndReplay) {
  struct Counting : Zorva::Script::Run::KoxNboAttrLogSa {
    using KoxNboAttrLogSa::KoxNboAttrLogSa;
    // An attribute of every run.
    void onStartTime() override {
      // Counts before it may raise, so that a refused call shows in `startTimes` too.
      if (++startTimes == failingCall) Kox::throwRangeException("refused");
    }
    void onOutput() override { ++outputs; }
    void onExitCode() override { ++exitCodes; }  // One of a script's run only.
    int startTimes = 0;
    int outputs = 0;
    int exitCodes = 0;
    int failingCall = 0;
  };
  LogEnd log;
  auto const run = make<Zorva::Script::Run>(1, nullptr);
  auto const adapter =
      make<Counting>(Kox::FlagSet(Flag::holdsEntityWeakly), run, 0, log.out, nullptr);
  // The adapter was made by hand and not through `koxNboAttrLogSaIs`, so the test switches it on
  // and binds it to the demuxer itself.
  adapter->hasNotificationActiveIs(true);
  adapter->doEntityIdIs(adapter->entityId(), log.demuxer, true);
  auto const calls = [&] {
    return std::vector{adapter->startTimes, adapter->outputs, adapter->exitCodes};
  };

  run->startTimeIs(0.5);
  run->outputIs("o");
  run->exitCodeIs(-2);
  // 0.5 goes out as the bits of the double, high byte first, and -2 as fffffffe. None of the
  // overrides has run.
  EXPECT_TRUE(log.wrote("3 104 3fe0000000000000; 3 106 00000001 00000000 'o'; 3 182 fffffffe"));
  EXPECT_EQ(calls(), (std::vector{0, 0, 0}));

  // A replay by identifier does reach the overrides. They write nothing, so the log stays empty
  // while two of the counts go to 1.
  adapter->doNotification(0x104, nullptr);
  adapter->doNotification(0x182, nullptr);
  EXPECT_TRUE(log.wrote(""));
  EXPECT_EQ(calls(), (std::vector{1, 0, 1}));
  run->exitCodeIs(-3);  // Only the replay went through the virtual table.
  EXPECT_TRUE(log.wrote("3 182 fffffffd"));

  // The second call raises through the replay and is still counted. The adapter must go on writing
  // later changes of the run.
  adapter->failingCall = 2;
  EXPECT_THROW(adapter->doNotification(0x104, nullptr), Kox::RangeException);
  run->startTimeIs(1);
  EXPECT_TRUE(log.wrote("3 104 3ff0000000000000"));
  EXPECT_EQ(calls(), (std::vector{2, 0, 1}));

  // The empty text for 0x106 does not reach `onOutput`, and the adapter writes the output that the
  // run has. The plain 9 for 0x182 does reach `onExitCode`.
  adapter->handleAttrDeserialization(0x106, {}, 0, stream(""));
  adapter->handleAttrDeserialization(0x182, {}, 4, stream("00000009"));
  EXPECT_TRUE(log.wrote("3 106 00000001 00000000 'o'"));
  EXPECT_EQ(calls(), (std::vector{2, 0, 2}));

  // Resuming at 0x109 covers that identifier and those after it. 0x109 is written, 0x182 goes to
  // the override and so writes nothing, and 0x183 has no members and gives a bare pair of markers.
  // 0x104 and 0x106 come before, so their counts stay at 2 and 0.
  log.flowFrom(adapter, 0x109);
  EXPECT_EQ(adapter->handleAttrFlowOut(0x109), 0);
  EXPECT_TRUE(log.wrote("3 109 00000000; 3 begin 183; 3 end 183"));
  EXPECT_EQ(calls(), (std::vector{2, 0, 3}));
}

TEST(EntityOperations, MakeOneAdapterPerLogAndRemoveIt) {
  LogEnd a, b, unused;
  auto const script = make<Script>("s");
  EXPECT_TRUE(script->koxHasAttrLogInterface());
  // Making an adapter insists on a log, whereas the deletion further down takes null and just
  // finds nothing.
  EXPECT_EQ(Support::raised<Kox::RangeException>(
                [&] { script->koxNboAttrLogSaIs(0, 0, nullptr, nullptr); }),
            "null ValidPtr");
  Ptr<Adapter> const onA = a.serve(script), onB = b.serve(script);
  EXPECT_EQ(script->koxNboAttrLogSa(a.out), onA);
  EXPECT_EQ(std::as_const(*script).koxNboAttrLogSa(b.out), onB);
  EXPECT_FALSE(script->koxNboAttrLogSa(unused.out));

  // Asking again for the same log gives back the same adapter and changes its flags in place. The
  // bits saved here keep their value whatever the caller passes.
  std::uint32_t const state = onA->kox_bitSet().value() & 0x05700000;
  EXPECT_EQ(script->koxNboAttrLogSaIs(0xffffffff, 0, a.out, nullptr), onA);
  EXPECT_EQ(onA->kox_bitSet().value(), state | 0xfa8fffff);

  EXPECT_FALSE(script->koxNboAttrLogSaDel(unused.out));
  EXPECT_FALSE(script->koxNboAttrLogSaDel(nullptr));
  EXPECT_EQ(script->koxNboAttrLogSaDel(a.out), onA);
  EXPECT_EQ(a.demuxer->reactorCount(), 0U);
  EXPECT_EQ(b.demuxer->reactorCount(), 1U);
}

TEST(EntityOperations, ReplaceAnAdapterOfAnotherClass) {
  LogEnd log;
  auto const script = make<Script>("s");
  // Puts an adapter of the base class on the log first. `serve` must replace it both in the
  // entity's list and at the demuxer, or each change would have two writers.
  make<PlainTest::KoxNboAttrLogSa>(0, script, 0, log.out, nullptr)->koxOnInit();
  auto const adapter = log.serve(script);
  EXPECT_EQ(reactorsOf(*script), Reactors{adapter.ptr()});
  EXPECT_EQ(log.demuxer->reactorCount(), 1U);
}

TEST(EntityOperations, SearchByIdentifierAndWithoutALog) {
  LogEnd a, b;
  auto const dir = make<Dir>("d");
  // Takes identifier 3 on `b`, the number that `dir` is about to get on `a`.
  b.serve(make<Dir>("namesake"));
  Ptr<Adapter> const onA = a.serve(dir);
  EXPECT_FALSE(dir->koxNboAttrLogSa(b.out));  // Identifier 3 is another entity's there.

  Ptr<Adapter> const onB = b.serve(dir);
  // Without a log, the search takes the first adapter in the list that qualifies. That is `onB` at
  // the front, then `onA` once the stream of `b` is not shared, and none after `onA` has moved to
  // identifier 4. Naming the log still finds `onA` under its new identifier.
  EXPECT_EQ(dir->koxNboAttrLogSa(nullptr), onB);
  b.demuxer->in()->isSharedIs(false);
  EXPECT_EQ(dir->koxNboAttrLogSa(nullptr), onA);
  onA->doEntityIdIs(Kox::EntityId(4), a.demuxer, true);
  EXPECT_FALSE(dir->koxNboAttrLogSa(nullptr));
  EXPECT_EQ(dir->koxNboAttrLogSa(a.out), onA);

  // With no demuxer, the search ends at the first adapter.
  auto const bare = make<Out>(0x40000);
  Ptr<Adapter> const onBare = dir->koxNboAttrLogSaIs(0, 0, bare, nullptr);
  EXPECT_EQ(dir->koxNboAttrLogSa(bare), onBare);
  // Switching `onB` off and on moves it ahead of `onBare`, and the search for `bare` stops at it
  // without a match.
  onB->hasNotificationActiveIs(false);
  onB->hasNotificationActiveIs(true);
  EXPECT_FALSE(dir->koxNboAttrLogSa(bare));
}

TEST(EntityOperations, FindAnotherAdapterOnTheSameChannel) {
  LogEnd a, b, c;
  auto const dir = make<Dir>("d");
  auto const channel = make<Channel>();
  // Each call puts its adapter at the front, so the list runs `onC`, `onB`, `onA`.
  Ptr<Adapter> const onA = dir->koxNboAttrLogSaIs(0, 0, a.out, channel.ptr());
  Ptr<Adapter> const onB = dir->koxNboAttrLogSaIs(0, 0, b.out, channel.ptr());
  Ptr<Adapter> const onC = dir->koxNboAttrLogSaIs(0, 0, c.out, nullptr);
  // The adapter that is asked about is never its own answer, so `onB` leads past itself to `onA`.
  // `onC` has no channel and gets `onB`, the next in the list.
  EXPECT_EQ(dir->koxNboAttrLogSaForMsgChannel(onB), onA);
  EXPECT_EQ(dir->koxNboAttrLogSaForMsgChannel(onC), onB);
  EXPECT_FALSE(dir->koxNboAttrLogSaForMsgChannel(nullptr));
  // `onA` was the only match for `onB`, and it drops out when its stream is not shared.
  a.demuxer->in()->isSharedIs(false);
  EXPECT_FALSE(dir->koxNboAttrLogSaForMsgChannel(onB));
}

TEST(MemberAdapter, InheritsItsOwnersFlagsAndChannel) {
  LogEnd log;
  auto const dir = make<Dir>("d");
  auto const channel = make<Channel>();
  // All that let an adapter write at once.
  Ptr<Adapter> const owner = dir->koxNboAttrLogSaIs(0xf7ffdecb, 0, log.out, channel.ptr());
  Ptr<Adapter> const member = dir->subdirIs("a")->koxNboAttrLogSa(log.out);
  // The mask leaves 0xf28fdecb of the owner's requested flags, and the member lacks 0x1c00 of
  // these: 0xf28fdecb - 0x1c00 = 0xf28fc2cb.
  EXPECT_EQ(notificationBits(member), 0xf28fc2cbU);
  EXPECT_EQ(member->msgChannel(), channel.ptr());

  owner->kox_bitSet().notificationFlagsIs(0xffffffff);
  auto const script = dir->newTest("b");
  dir->fwkType()->childAttrLogIs(script->parentAttr(), script, log.out);
  // With every flag requested for the owner, the member lacks only 0x0400: 0xfa8fffff - 0x0400 =
  // 0xfa8ffbff. So 0x1800 is passed on or held back depending on the owner's other flags.
  EXPECT_EQ(notificationBits(script->koxNboAttrLogSa(log.out)), 0xfa8ffbffU);
  EXPECT_FALSE(script->koxNboAttrLogSa(log.out)->flowOut());
  EXPECT_TRUE(log.wrote("3 102+ <a> #5; 3 106+ <b> #7"));
}

TEST(MemberAdapter, IsAnnouncedAgainUnderItsIdentifierUnlessThatIsSwitchedOff) {
  LogEnd log;
  auto const suite = make<Suite>("s");
  auto const owner = log.serve(suite);
  Ptr<Adapter> const member = suite->runIs(1)->koxNboAttrLogSa(log.out);
  // Set by hand, so that its absence after `runNotify` shows that the new announcement clears it.
  member->kox_bitSet().set(Flag::marked);
  suite->runNotify(1);
  EXPECT_FALSE(member->hasFlag(Flag::marked));
  // Stops repeats but not first announcements. Run 1 is in the log twice, from its making and from
  // the first `runNotify`, and run 2 once.
  owner->kox_bitSet().set(Flag::noReannouncement);
  suite->runNotify(1);
  suite->runIs(2);
  EXPECT_TRUE(log.wrote("3 183+ 00000001 #5; 3 183+ 00000001 #5; 3 183+ 00000002 #7"));

  // The lookup gives null although the run has an adapter, as the deletion below proves. Null from
  // it does not mean that there is none.
  EXPECT_FALSE(owner->runNboAttrLogAdapter(suite->run(1)));
  EXPECT_FALSE(owner->runNboAttrLogAdapterDel(nullptr));
  EXPECT_EQ(owner->runNboAttrLogAdapterDel(suite->run(1)), member);
  EXPECT_FALSE(suite->run(1)->koxNboAttrLogSa(log.out));
}

// Its first announcement waited for its test's identifier, and has not been made yet.
TEST(MemberAdapter, ThatWasNeverAnnouncedIsAnnouncedAlthoughItsOwnerAnnouncesNoneAgain) {
  LogEnd log;
  auto const suite = make<Suite>("s"), awaited = make<Suite>("awaited");
  // Leaves `awaited` without an identifier on this log, so a node that refers to it cannot be
  // announced yet.
  log.demuxer->custody().adopt(*awaited);
  auto const owner = log.serve(suite);
  owner->kox_bitSet().set(Flag::noReannouncement);
  suite->nodeIs(1, awaited);
  // The flow stops at the node and returns its attribute as the place to resume.
  EXPECT_EQ(owner->handleAttrFlowOut(6), 0x182);
  EXPECT_TRUE(log.wrote(""));

  // Gives `awaited` its identifier, which the announcement carries ahead of the node's own #5. A
  // result of 0 says that nothing is left to send.
  log.copy(awaited, 0x8000000000000003);
  EXPECT_EQ(owner->handleAttrFlowOut(0x182), 0);
  EXPECT_TRUE(log.wrote("3 182+ 00000001 #8000000000000003 #5"));
}

TEST(MemberAdapter, IsMadeByATypeObjectOnlyForAMemberOfAServedOwner) {
  LogEnd log, other;
  auto const suite = make<Suite>("s");
  auto const node = suite->nodeIs(1, suite);
  auto const run = suite->runIs(2);
  log.serve(suite);
  Kox::KoxType const& type = *suite->fwkType();
  // Each of these seven calls has one thing wrong: a run under the node's attribute, a node that
  // the suite does not hold, no member, a log where the suite is not served, no log, no attribute,
  // and the type object of another class.
  type.childAttrLogIs(node->parentAttr(), run, log.out);
  type.childAttrLogIs(node->parentAttr(), make<Suite::Node>(1, nullptr), log.out);
  type.childAttrLogIs(node->parentAttr(), nullptr, log.out);
  type.childAttrLogIs(node->parentAttr(), node, other.out);
  type.childAttrLogIs(node->parentAttr(), node, nullptr);
  type.childAttrLogIs(nullptr, node, log.out);
  Dir::_fwkType()->childAttrLogIs(node->parentAttr(), node, log.out);
  EXPECT_TRUE(log.wrote(""));
  EXPECT_TRUE(other.wrote(""));

  // The node refers to the suite itself, hence #3 before its own #5. The second call for the run
  // announces it again under #7 and makes no new identifier.
  type.childAttrLogIs(node->parentAttr(), node, log.out);
  type.childAttrLogIs(run->parentAttr(), run, log.out);
  type.childAttrLogIs(run->parentAttr(), run, log.out);
  EXPECT_TRUE(log.wrote("3 182+ 00000001 #3 #5; 3 183+ 00000002 #7; 3 183+ 00000002 #7"));
}

TEST(Remount, TakesADeepTreeOffItsOldLogAndOffNoOther) {
  constexpr unsigned depth = 20'000;
  // 16 MiB of buffer, because the announcements of all levels pile up until `take`.
  LogEnd old(Demuxer::End::initiator, 1 << 24), other(Demuxer::End::initiator, 1 << 24), next;
  auto const root = make<Dir>("d");
  auto const adapter = old.serve(root);
  other.serve(root);
  Ptr<Dir> leaf = root;
  for (unsigned level = 0; level < depth; ++level) leaf = leaf->subdirIs("a");
  // Empties both logs, so that the checks at the end see only what is written after the remount.
  old.take();
  other.take();

  // Moves the root's adapter alone. Those below it leave the old log and get no successor on the
  // new one, so the change of the leaf shows only on `other`.
  adapter->doRemountSelf(next.out);
  EXPECT_EQ(old.demuxer->reactorCount(), 0U);
  EXPECT_EQ(other.demuxer->reactorCount(), depth + 1);
  root->cellIdIs(1);
  leaf->cellIdIs(2);
  EXPECT_TRUE(old.wrote(""));
  EXPECT_TRUE(next.wrote("3 104 0001"));
  // Identifiers go up in steps of two from the root's 3, so the leaf has 3 + 2 * 20000 = 40003, or
  // 0x9c43.
  EXPECT_TRUE(other.wrote("3 104 0001; 9c43 104 0002"));
}

TEST(Remount, OntoTheSameLogStartsAfreshSoThatTheMembersAreSentAgain) {
  LogEnd log;
  auto const dir = make<Dir>("d");
  auto const member = dir->subdirIs("a");
  auto const adapter = log.serve(dir);
  adapter->doSerializeOrphan();
  log.resumeAll();
  // Even with the same log the members lose their adapters. Otherwise the second round would take
  // them for already sent.
  adapter->doRemountSelf(log.out);
  EXPECT_FALSE(member->koxNboAttrLogSa(log.out));
  adapter->doSerializeOrphan();
  log.resumeAll();
  EXPECT_TRUE(member->koxNboAttrLogSa(log.out));
}

}  // namespace
}  // namespace AttrLogTest
