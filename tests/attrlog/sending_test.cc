// When a change is written, what a flow remembers, and how it is resumed.
#include "tests/attrlog/log_end.h"
#include "tests/support/raises.h"

namespace AttrLogTest {
namespace {

// Lies above the attribute ids used here, so a flow made to resume from it has no attribute left
// to send and keeps only what is marked dirty later.
constexpr Kox::AttributeId owesNothing = 0x7fffffff;

// One change of each kind, and the message that it comes to.
struct Change {
  void (*make)(Script&);
  Kox::AttributeId id;
  char const* name;
  // As an initiator writes it when the script is its first entity: the script is then 3 and its
  // run, announced next, is 5.
  char const* message;
} const changes[] = {
    {[](Script& s) { s.showLogIs(true); }, 0x103, "showLog", "3 103 01"},
    {[](Script& s) { s.descriptionIs("x"); }, 0x102, "description", "3 102 00000001 00000000 'x'"},
    {[](Script& s) { s.argvIs(1, "x"); }, 0x182, "argv", "3 182 00000001 <x>"},
    {[](Script& s) { s.runIs(1); }, 0x183, "run", "3 183+ 00000001 #5"},
};

TEST(SendOrDefer, ASilentAdapterNeitherWritesNorRemembers) {
  struct {
    std::uint32_t set, cleared;
    // What the handlers return when asked directly. An adapter whose output is held or not allowed
    // says that it has finished, while one that is silent because a sync mode is being applied
    // says that it has not.
    bool countsAsFinished;
  } const silences[] = {
      {Flag::outputHeld, 0, true},
      {0, Flag::outputAllowed, true},
      {Flag::changingSyncMode | Flag::applyingInbound, 0, false},
  };
  for (auto const [set, cleared, countsAsFinished] : silences) {
    SCOPED_TRACE(set);
    LogEnd log;
    auto const script = make<Script>("s");
    auto const adapter = log.serve(script, set);
    adapter->kox_bitSet().clear(cleared);
    Kox::FlagSet const before = adapter->kox_bitSet();
    // The changes must leave no trace: the flags are compared with the copy taken before them, and
    // no flow may have been made that would send them later.
    for (Change const& change : changes) change.make(*script);
    EXPECT_EQ(adapter->koxHandleDescriptionSerialize(), countsAsFinished);
    EXPECT_EQ(adapter->koxHandleArgvSerializeColl(), countsAsFinished);
    EXPECT_EQ(adapter->koxHandleRunSerializeColl(), countsAsFinished);
    EXPECT_EQ(adapter->kox_bitSet(), before);
    EXPECT_FALSE(adapter->flowOut());
    EXPECT_TRUE(log.wrote(""));
  }
}

// A member that the peer's transfer of its owner may yet sweep is marked. Its change waits too, and
// no resume sends it while the mark stays.
TEST(SendOrDefer, AChangeWaitsInAFlowWhenThereIsNoRoomOrAFlowAlready) {
  for (Change const& change : changes) {
    for (std::string const reason : {"no room", "a flow", "the flag", "a mark"}) {
      // The first chunk of a text does not heed the flag.
      if (reason == "the flag" && change.id == 0x102) continue;
      SCOPED_TRACE(reason + ", " + change.name);
      LogEnd log;
      auto const script = make<Script>("s");
      // Each reason is set up alone: two of them are flags of the adapter, one is a log without
      // room, and one is a flow that exists already but owes nothing.
      auto const adapter = log.serve(script, reason == "the flag" ? Flag::alwaysDefer
                                             : reason == "a mark" ? Flag::marked
                                                                  : 0);
      log.out->readyIs(reason != "no room");
      if (reason == "a flow") log.flowFrom(adapter, owesNothing);

      change.make(*script);
      EXPECT_TRUE(log.wrote(""));
      ASSERT_TRUE(adapter->flowOut());
      EXPECT_FALSE(adapter->hasFlag(Flag::immediateMode));
      // A new flow stands at the attribute that was changed. A flow that was there before keeps
      // its place and only has the change added to what it owes.
      EXPECT_EQ(adapter->flowOut()->attrId(), reason == "a flow" ? owesNothing : change.id);
      EXPECT_TRUE(adapter->flowOut()->hasDirtyAttributes());
      // The scheduler runs here with room in the log, so it is the mark alone that holds the
      // change back.
      if (reason == "a mark") {
        log.resumeAll();
        EXPECT_TRUE(log.wrote(""));
        adapter->kox_bitSet().clear(Flag::marked);
      }

      log.out->readyIs(true);
      EXPECT_EQ(adapter->handleAttrFlowOut(0), 0);
      EXPECT_TRUE(log.wrote(change.message));
      EXPECT_FALSE(adapter->flowOut()->hasDirtyAttributes());
      // The direct resume has sent everything but leaves the flow in place. Running the scheduler
      // is what ends it and returns the adapter to immediate mode.
      log.resumeAll();
      EXPECT_TRUE(adapter->hasFlag(Flag::immediateMode));
    }
  }
}

TEST(SendOrDefer, AReadOnlyProxyRefusesByNameUnlessItCanBeConverted) {
  struct Convertible : Script::KoxNboAttrLogSa {
    using KoxNboAttrLogSa::KoxNboAttrLogSa;
    bool convertedToWritable(bool) override { return true; }
  };
  for (Change const& change : changes) {
    LogEnd refusing, converting;
    // Both adapters serve this one script, so a single change meets the proxy that refuses and the
    // one that converts itself.
    auto const script = make<Script>("s");
    refusing.serve(script, Flag::readOnlyOutbound);
    auto const adapter =
        make<Convertible>(Flag::readOnlyOutbound, script, 0, converting.out, nullptr);
    change.make(*script);
    EXPECT_TRUE(converting.wrote(change.message));
    EXPECT_TRUE(refusing.wrote(""));
    // The refusal does not come out of the setter. The demuxer keeps it as a failure, and taking
    // that failure gives back the exception to be thrown again.
    ASSERT_TRUE(refusing.demuxer->hasFailure());
    EXPECT_EQ(Support::raised<Kox::ReadOnlyException>(
                  [&] { std::rethrow_exception(refusing.demuxer->takeFailure()); }),
              std::string("cannot change attribute ") + change.name + " of read-only proxy s");
    EXPECT_THROW(adapter->doThrowReadOnly(nullptr), Kox::ReadOnlyException);
  }
}

TEST(SendOrDefer, OnlyARecordThatNamesEntitiesIsWrittenAgainWhenTheLogAsks) {
  LogEnd log;
  auto const dir = make<Dir>("d");
  auto const script = dir->testIs("s");
  auto const ofDir = log.serve(dir);
  auto const ofScript = log.serve(script);
  // Two headers in a row are refused and the record goes out at the third attempt. The count is
  // set again before the second record, because the first has used it up.
  log.out->refusals = 2;
  ofDir->onContext();
  log.out->refusals = 2;
  ofDir->onTest("s");
  EXPECT_TRUE(log.wrote("3 103 #0; 3 106+ <s> #5"));

  // Four refusals for four records: each must throw at its first attempt. If one of them were
  // tried again it would use up a refusal meant for a later record, which would then be written
  // and not throw.
  log.out->refusals = 4;
  EXPECT_THROW(ofDir->onCellId(), Kox::AttrLogRecordException);
  EXPECT_THROW(ofDir->onTest("absent"), Kox::AttrLogRecordException);
  EXPECT_THROW(ofDir->doSerializeOrphan(), Kox::AttrLogRecordException);
  EXPECT_THROW(ofScript->onArgv(0), Kox::AttrLogRecordException);
  EXPECT_TRUE(log.wrote(""));
}

TEST(Chunks, AChangeWritesOneAtMostAndOnlyIntoARoomyLog) {
  struct {
    std::size_t free, textSize, written;
    bool finished;
  } const cases[] = {
      {0xc000, 32733, 32768, true},
      {0xc000, 32734, 32768, false},
      {0xbfff, 1, 0, false},
      {0x40000, 100'000, 32768, false},
  };
  for (auto const [free, textSize, written, finished] : cases) {
    SCOPED_TRACE(textSize);
    LogEnd log(Demuxer::End::initiator, free);
    auto const run = make<TestRun>(1, nullptr);
    run->outputIs(std::string(textSize, 'x'));
    auto const adapter = log.serve(run);
    EXPECT_EQ(adapter->koxHandleOutputSerialize(), finished);
    EXPECT_EQ(log.take().size(), written);
    ASSERT_EQ(!adapter->flowOut(), finished);
    if (finished) continue;
    // The value 0x8 is the fourth bit of a run's word, the one for output.
    EXPECT_EQ(adapter->flowOut()->koxDirtyBitSet0().value(), 0x8U);
    EXPECT_EQ(adapter->flowOut()->outstandingKeys(), 1U);
    // The position is how much of the text has gone out: all that one message holds, or nothing if
    // the log was too full to begin.
    EXPECT_EQ(adapter->flowOut()->koxFlowOutValueDeq()->position(), written == 0 ? 0 : 32733);
  }
}

TEST(Chunks, AResumeStartsOneOnlyWhenAWholeMessageFits) {
  // A resume asks for room for one largest message, even for a text of one byte, so it starts with
  // 32768 bytes free and not with 32767. Both are below the 0xc000 that a change needs, so setting
  // the path always leaves the text to a flow here.
  for (std::size_t const free : {32767, 32768}) {
    LogEnd log(Demuxer::End::initiator, free);
    auto const node = make<Suite::Node>(1, nullptr);
    auto const adapter = log.serve(node);
    node->pathIs("p");
    // A text that could not start gives its own id as the place to go on, and 0 means that nothing
    // is left.
    EXPECT_EQ(adapter->handleAttrFlowOut(0x104), free == 32767 ? 0x104 : 0);
    EXPECT_TRUE(log.wrote(free == 32767 ? "" : "3 104 00000001 00000000 'p'"));
  }
}

TEST(Chunks, AnOlderTextIsFinishedAndThenTheNewestFollows) {
  LogEnd log;
  // Framing and chunk header take 35 bytes, which leaves two bytes of text to a message.
  log.out->messageSize = 27 + 8 + 2;
  auto const run = make<TestRun>(1, nullptr);
  log.serve(run);
  // The first chunk is written by the change itself. The two that the log then has room for come
  // from the resume, so three are out and 'g' is still owed.
  run->outputIs("abcdefg");
  log.out->roomIs(2);
  log.resumeAll();
  EXPECT_TRUE(log.wrote(
      "3 106 00000007 00000000 'ab'; 3 106 00000007 00000002 'cd'; 3 106 00000007 00000004 'ef'"));
  // The flow holds on to the text that it has begun, so these changes do not disturb its last
  // chunk. Only the value that stands when that is finished is sent next, and the one between is
  // skipped.
  run->outputIs("never sent");
  run->outputIs("z");
  log.out->readyIs(true);
  log.resumeAll();
  EXPECT_TRUE(log.wrote("3 106 00000007 00000006 'g'; 3 106 00000001 00000000 'z'"));
}

// A peer that did not know the member's identifier skipped the first chunks. Found by simulation.
TEST(Chunks, AMemberThatIsAnnouncedAgainSendsItsHalfSentTextFromTheStart) {
  LogEnd log;
  log.out->messageSize = 27 + 8 + 2;
  auto const suite = make<Suite>("s");
  log.serve(suite);
  auto const node = suite->nodeIs(1, nullptr);
  // Announced as 5, the node sends 'ab' at once, and the resume adds 'cd' before the log is full,
  // which leaves the text half sent.
  node->pathIs("abcde");
  log.out->roomIs(1);
  log.resumeAll();
  EXPECT_TRUE(
      log.wrote("3 182+ 00000001 0000000000000000 #5; "
                "5 104 00000005 00000000 'ab'; 5 104 00000005 00000002 'cd'"));
  log.out->readyIs(true);
  // Announcing the node again must throw away the text's position. Going on with 'e' alone would
  // give a peer that had skipped the first chunks one that is out of sequence.
  suite->nodeNotify(1);
  log.resumeAll();
  EXPECT_TRUE(
      log.wrote("3 182+ 00000001 0000000000000000 #5; 5 104 00000005 00000000 'ab'; "
                "5 104 00000005 00000002 'cd'; 5 104 00000005 00000004 'e'"));
}

// The setters must be those of the bits 1, 2, 4 and so on. `words` has the bits that a new flow
// starts with, for each resume id.
template <class T, class Bits = Zorva::NamedDirtyBits<T>>
void expectBits(std::vector<void (Bits::*)(bool)> const& setters,
                std::vector<std::pair<Kox::AttributeId, std::uint32_t>> const& words) {
  SCOPED_TRACE(Zorva::TypeInfo<T>::name);
  for (auto const& [resumeId, word] : words) {
    // No adapter is needed, since the test looks only at the bits that the constructor sets from
    // the resume id.
    typename T::KoxNboAttrLogSa::FlowOut flow(nullptr, nullptr, {}, false, resumeId);
    EXPECT_EQ(flow.bits().value(), word) << resumeId;
    EXPECT_EQ(flow.hasDirtyAttributes(), resumeId != owesNothing);
  }
  // A new flow for each setter, so that just one bit can differ from the clean word.
  for (std::size_t position = 0; position < setters.size(); ++position) {
    typename T::KoxNboAttrLogSa::FlowOut flow(nullptr, nullptr, {}, false, owesNothing);
    // The clean word need not be 0: an attribute's bit is set when it is owed, but a collection's
    // bit is set when it is synced. The setter is therefore given the opposite of the clean bit,
    // and either way the flow must then have something to send.
    std::uint32_t const clean = flow.bits().value(), bit = 1U << position;
    (flow.bits().*setters[position])((clean & bit) == 0);
    EXPECT_EQ(flow.bits().value(), clean ^ bit);
    EXPECT_TRUE(flow.hasDirtyAttributes());
  }
}

TEST(Flow, HasABitPerAttributeAndOwesAllFromItsResumeId) {
  using Zorva::NamedDirtyBits;
  using C = NamedDirtyBits<Config>;
  expectBits<Config>({&C::koxIsIsNondestructingDirtyIs, &C::koxIsModTimeDirtyIs}, {{0, 0x3}});
  using D = NamedDirtyBits<Dir>;
  // From 0, the bits 1, 4 and 8 are owed and the three collections are unsynced, which gives 0xd.
  // From 0x104, subdir at 0x102 counts as synced and cellId is still owed, giving 0x2 + 0x8 = 0xa,
  // with test and suite unsynced. Owing nothing leaves the three synced bits, 0x2 + 0x10 + 0x20 =
  // 0x32.
  expectBits<Dir>(
      {&D::koxIsIsNondestructingDirtyIs, &D::koxSubdirHasSyncedIs, &D::koxIsContextDirtyIs,
       &D::koxIsCellIdDirtyIs, &D::koxTestHasSyncedIs, &D::koxSuiteHasSyncedIs},
      {{0, 0xd}, {0x104, 0xa}, {owesNothing, 0x32}});
  using T = NamedDirtyBits<PlainTest>;
  expectBits<PlainTest>(
      {&T::koxIsIsNondestructingDirtyIs, &T::koxIsDescriptionDirtyIs, &T::koxIsShowLogDirtyIs,
       &T::koxIsInteractiveDirtyIs, &T::koxIsSavedDirtyIs},
      {{0, 0x1f}, {0x105, 0x10}});
  using Sc = NamedDirtyBits<Script>;
  expectBits<Script>({&Sc::koxArgvHasSyncedIs, &Sc::koxRunHasSyncedIs}, {{0x183, 0x1}});
  using Su = NamedDirtyBits<Suite>;
  expectBits<Suite>({&Su::koxNodeHasSyncedIs, &Su::koxRunHasSyncedIs, &Su::koxIsExecutionDirtyIs},
                    {{0x183, 0x5}, {owesNothing, 0x3}});
  using N = NamedDirtyBits<Suite::Node>;
  expectBits<Suite::Node>(
      {&N::koxIsIsNondestructingDirtyIs, &N::koxIsPathDirtyIs, &N::koxIsEnabledDirtyIs},
      {{7, 0x6}});
  using R = NamedDirtyBits<TestRun>;
  // Resuming at 0x106 passes over the first three attributes and owes output, result, passCount
  // and failCount: 0x8 + 0x10 + 0x20 + 0x40 = 0x78.
  expectBits<TestRun>({&R::koxIsIsNondestructingDirtyIs, &R::koxIsStartTimeDirtyIs,
                       &R::koxIsFinishTimeDirtyIs, &R::koxIsOutputDirtyIs, &R::koxIsResultDirtyIs,
                       &R::koxIsPassCountDirtyIs, &R::koxIsFailCountDirtyIs},
                      {{0, 0x7f}, {0x106, 0x78}, {owesNothing, 0}});
  using ScR = NamedDirtyBits<Script::Run>;
  expectBits<Script::Run>({&ScR::koxIsExitCodeDirtyIs, &ScR::koxArgvHasSyncedIs}, {{0x182, 0x1}});
  expectBits<Suite::Run>({&NamedDirtyBits<Suite::Run>::koxRunHasSyncedIs}, {{0x182, 0}});
}

TEST(Flow, SendsEachDirtyKeyOnceInItsCollectionsOrder) {
  LogEnd log;
  auto const adapter = log.serve(make<Suite>("s"));
  log.flowFrom(adapter, owesNothing);
  auto const flow = adapter->flowOut();
  // Key 1 is marked twice and must be sent once. Key 7 is marked only to be taken out again.
  for (unsigned const key : {3, 1, 0, 2, 1, 7}) {
    flow->koxIsNodeDirtyIs(key, true);
    flow->koxIsRunDirtyIs(key, true);
  }
  EXPECT_TRUE(flow->koxIsNodeDirtyDel(7));
  EXPECT_TRUE(flow->koxIsRunDirtyDel(7));
  EXPECT_FALSE(flow->koxIsRunDirtyDel(7));
  flow->newKoxIsNodeDirty(3, true);
  // The first dirty node key is 0, and it is removed through the iterator. A second removal
  // through the same iterator finds nothing and says so.
  auto first = flow->keys<0x182>().iterator();
  EXPECT_TRUE(flow->koxIsNodeDirtyDel(first));
  EXPECT_FALSE(flow->koxIsNodeDirtyDel(first));

  log.resumeAll();
  // The suite has no members, so each dirty key goes out as a removal. Nodes go in the order of
  // their keys, and runs in the order of their own collection, 0, 2, 1, 3.
  EXPECT_TRUE(
      log.wrote("3 -182 00000001; 3 -182 00000002; 3 -182 00000003;"
                "3 -183 00000000; 3 -183 00000002; 3 -183 00000001; 3 -183 00000003"));
}

TEST(Resume, StopsWhereTheLogFillsAndNamesWhereToGoOn) {
  auto const script = make<Script>("s");
  auto const suite = make<Suite>("s");
  auto const run = make<TestRun>(1, nullptr);
  struct {
    Ptr<Kox::Entity> entity;
    // `owesFrom` decides what the flow still has to send, and `from` is where this call begins.
    // They differ so that a resume can pass over attributes that are not owed: owing only 0x109
    // and starting at 0x104, it writes 0x109 alone.
    Kox::AttributeId owesFrom, from;
    int room;
    // The place to go on from, or 0 when the resume has come to the end. A text that finds no room
    // stays at its own id, 0x106. With room for one message it is sent and the next is 0x107. Ids
    // without an attribute are skipped, as from 0x183 to 0x185 in a suite.
    Kox::AttributeId next;
    char const* written;
  } const cases[] = {
      {run, 0x109, 0x104, 9, 0, "3 109 00000000"},
      {run, 0x109, 0x104, 0, 0x105, ""},
      {run, 0x109, 0x109, 1, 0, "3 109 00000000"},
      {run, 0, 3, 0, 6, ""},
      {run, 0, 0x103, 9, 0, ""},
      {run, 0, owesNothing, 9, 0, ""},
      {run, 0, 0x106, 0, 0x106, ""},
      {run, 0, 0x106, 1, 0x107, "3 106 00000000 00000000"},
      {run, owesNothing, 0x106, 0, 0, ""},
      {script, 0, 0x106, 1, 0x182, "3 106 00"},
      {script, 0, 0x105, 2, 0x183, "3 begin 182; 3 end 182"},
      {suite, 0, 0x183, 2, 0x185, "3 begin 183; 3 end 183"},
      {suite, 0, 0, 99, 0,
       "3 6 00; 3 102 00000000 00000000; 3 103 00; 3 104 00; 3 106 00;"
       "3 begin 182; 3 end 182; 3 begin 183; 3 end 183; 3 185 00000000"},
  };
  for (auto const& one : cases) {
    SCOPED_TRACE(&one - cases);
    LogEnd log;
    auto const adapter = log.serve(one.entity);
    log.flowFrom(adapter, one.owesFrom);
    log.out->roomIs(one.room);
    EXPECT_EQ(adapter->handleAttrFlowOut(one.from), one.next);
    EXPECT_TRUE(log.wrote(one.written));
    EXPECT_FALSE(adapter->hasFlag(Flag::resuming));
  }
}

TEST(Resume, BeginsWithThePendingAbortsAndRestoresItsFlagAfterAFailure) {
  LogEnd log;
  auto const adapter = log.serve(make<Script>("s"));
  log.flowFrom(adapter, 0);
  // The aborts are added as 183 and 182 but written in ascending order. Starting at owesNothing
  // leaves no attribute to send, so what is written is the aborts alone.
  adapter->flowOut()->pendingAbortIs(0x183);
  adapter->flowOut()->pendingAbortIs(0x182);
  EXPECT_EQ(adapter->handleAttrFlowOut(owesNothing), 0);
  log.out->refusals = 1;
  adapter->flowOut()->pendingAbortIs(0x102);
  // The refused header makes the abort throw in the middle of the resume. The resuming flag must
  // come down even so, and nothing of the abort may be written.
  EXPECT_THROW(adapter->handleAttrFlowOut(0), Kox::AttrLogRecordException);
  EXPECT_FALSE(adapter->hasFlag(Flag::resuming));
  EXPECT_TRUE(log.wrote("3 abort 182; 3 abort 183"));
}

TEST(Resume, IsInterruptedAtAReferenceUntilItHasAnIdentifier) {
  LogEnd log;
  auto const dir = make<Dir>("d");
  auto const suite = make<Suite>("s"), awaited = make<Suite>("awaited");
  // In custody and without an identifier, this suite cannot be named in a message yet, so a
  // reference to it has to wait.
  log.demuxer->custody().adopt(*awaited);
  auto const ofDir = log.serve(dir);
  auto const ofSuite = log.serve(suite);
  dir->contextIs(awaited);
  EXPECT_TRUE(ofDir->flowOut()->isInterrupted());
  dir->cellIdIs(1);
  suite->nodeIs(1, awaited);
  // The resume stops at the reference and returns its id. The cellId after it is owed too but must
  // not overtake it.
  EXPECT_EQ(ofDir->handleAttrFlowOut(6), 0x103);
  EXPECT_EQ(ofSuite->handleAttrFlowOut(6), 0x182);
  EXPECT_TRUE(log.wrote(""));

  // Binds the awaited suite under an identifier that is the peer's to allot, after which both
  // resumes can go on from the ids that they returned.
  log.copy(awaited, 0x8000000000000003);
  EXPECT_EQ(ofDir->handleAttrFlowOut(0x103), 0);
  EXPECT_EQ(ofSuite->handleAttrFlowOut(0x182), 0);
  EXPECT_TRUE(
      log.wrote("3 103 #8000000000000003; 3 104 0001; 5 182+ 00000001 #8000000000000003 #7"));
}

class Pass : public testing::Test {
 protected:
  Pass() {
    // A pass takes the runs in the collection's own order, 0, 2, 1, 3. They get the identifiers 5,
    // 7, 9 and b as they are announced, the script being 3.
    for (unsigned const id : {0, 1, 2, 3}) script->runIs(id);
    script->argvIs(0, "x");
    adapter = log.serve(script);
  }

  LogEnd log;
  Ptr<Script> const script = make<Script>("s");
  Zorva::AdapterPtr<Script> adapter;
};

TEST_F(Pass, GoesOnAtItsBookmarkOrTheMemberAfterIt) {
  log.flowFrom(adapter, 0x183);
  log.out->roomIs(3);
  // Begin and two members fill the log, so the pass stops with its bookmark at run 1, the next in
  // order.
  EXPECT_EQ(adapter->handleAttrFlowOut(0x183), 0x183);
  EXPECT_TRUE(log.wrote("3 begin 183; 3 183+ 00000000 #5; 3 183+ 00000002 #7"));
  EXPECT_TRUE(script->run(2)->koxNboAttrLogSa(log.out)->flowOut());

  // Deleting the bookmarked run moves the pass on to run 3. The deletion and the new run 4 are not
  // lost: they wait as dirty keys and are sent after the end marker.
  script->runDel(1);
  script->runIs(4);
  log.out->roomIs(1);
  EXPECT_EQ(adapter->handleAttrFlowOut(0x183), 0x183);
  EXPECT_TRUE(log.wrote("3 183+ 00000003 #9; 3 end 183"));
  log.out->readyIs(true);
  EXPECT_EQ(adapter->handleAttrFlowOut(0x183), 0);
  EXPECT_TRUE(log.wrote("3 183+ 00000004 #b; 3 -183 00000001"));
}

TEST_F(Pass, StartsOverOnceItsBookmarkIsFreed) {
  log.flowFrom(adapter, 0x183);
  // Freeing the bookmark makes the second round begin again with the marker and the first run,
  // which keeps the identifier it was given.
  for (int round = 0; round < 2; ++round) {
    log.out->roomIs(2);
    adapter->handleAttrFlowOut(0x183);
    EXPECT_TRUE(log.wrote("3 begin 183; 3 183+ 00000000 #5"));
    adapter->freeResyncState(adapter->flowOut());
  }
  script->descriptionIs("x");
  adapter->handleAttrFlowOut(0x102);
  EXPECT_TRUE(adapter->flowOut()->hasValueIter());
  adapter->freeResyncState(adapter->flowOut());
  EXPECT_FALSE(adapter->flowOut()->hasValueIter());
}

TEST_F(Pass, LosesNoKeyThatItCouldOnlyDefer) {
  log.flowFrom(adapter, 0x182);
  log.out->readyIs(false);
  // The log is full, so the handler can write nothing, and the collection must still be owed in
  // whole at the next resume.
  EXPECT_FALSE(adapter->koxHandleArgvSerializeColl());
  log.out->roomIs(1);
  EXPECT_EQ(adapter->handleAttrFlowOut(0x182), 0x183);
  EXPECT_TRUE(log.wrote("3 begin 182; 3 182 00000000 <x>; 3 end 182"));

  script->argvDel(0);
  log.out->readyIs(true);
  // There is room now, but the handler is called outside a resume while a flow exists, so it may
  // only defer. The removed key has to stay dirty until the resume sends it.
  EXPECT_FALSE(adapter->koxHandleArgvSerializeColl());
  log.out->roomIs(1);
  adapter->handleAttrFlowOut(0x182);
  EXPECT_TRUE(log.wrote("3 -182 00000000"));
}

TEST_F(Pass, IsLeftOutOfAFlowThatSendsDirtyKeysOnly) {
  // The third argument makes a flow for dirty keys only. It sends no begin and none of the other
  // runs, just the end marker and the run that was notified.
  log.demuxer->createFlowOut(adapter, {}, true, 0x183);
  script->runNotify(2);
  adapter->handleAttrFlowOut(0x183);
  EXPECT_TRUE(log.wrote("3 end 183; 3 183+ 00000002 #5"));
}

// The members were there before they were announced, so each one's transfer follows.
TEST_F(Pass, AtInitialSerializationAnnouncesTheMembersWithoutMarkers) {
  // The second mode announces the same runs under the identifiers that the first one gave them.
  for (auto const mode : {Adapter::synced, Adapter::syncing}) {
    adapter->syncModeIs(mode);
    adapter->koxInstantiateSerialize();
    EXPECT_TRUE(log.wrote(
        "3 183+ 00000000 #5; 3 183+ 00000002 #7; 3 183+ 00000001 #9; 3 183+ 00000003 #b"));
    EXPECT_FALSE(log.demuxer->scheduler().empty());
  }
}

// Whatever attribute the flow stands at, a pass that the flow stops right after the last member
// is whole; one that runs on through the end is whole only at the collection's own attribute.
TEST(FullPass, IsWholeWhenTheFlowStopsAfterTheLastMember) {
  // These are five messages, so room for five fills the log right after the last member, while
  // room for 99 leaves it open.
  char const* const members =
      "3 begin 183; 3 183+ 00000000 #5; 3 183+ 00000002 #7; 3 183+ 00000001 #9;"
      "3 183+ 00000003 #b";
  std::string const whole = std::string(members) + "; 3 end 183";
  struct {
    Kox::AttributeId flowAt;
    int room;
    bool keyIsDirty;
    std::string written;
    bool finished;
    std::string next;  // What the next pass at the collection's own attribute sends.
  } const cases[] = {
      {0x102, 99, false, members, true, whole},          {0x102, 5, false, whole, true, ""},
      {0x102, 5, true, whole, false, "3 -183 00000007"}, {0x183, 5, false, whole, true, ""},
      {0x183, 5, true, whole, false, "3 -183 00000007"},
  };
  for (auto const& one : cases) {
    SCOPED_TRACE(&one - cases);
    LogEnd log;
    auto const script = make<Script>("s");
    for (unsigned const id : {0, 1, 2, 3}) script->runIs(id);
    auto const adapter = log.serve(script);
    log.flowFrom(adapter, 0x183);
    auto const flow = adapter->flowOut();
    // No run has key 7, so this dirty key can only go out as a removal, and it keeps a whole pass
    // from counting as finished.
    if (one.keyIsDirty) flow->koxIsRunDirtyIs(7, true);

    {
      // Puts the adapter in the state of a scheduled resume for this block, so that its handler
      // may write although a flow exists. It has to end before the next resume is started below.
      Adapter::HandlingScheduledFlowOutAnchor const resume(*adapter);
      flow->attrIdIs(one.flowAt);
      log.out->roomIs(one.room);
      EXPECT_EQ(adapter->koxHandleRunSerializeColl(), one.finished);
      EXPECT_TRUE(log.wrote(one.written));
      // The collection's bit is set only when the end marker was written. Without it the handler
      // still returns true, but the next pass sends the whole collection again.
      EXPECT_EQ(flow->koxDirtyBitSet1().test(0x183), one.written == whole);
    }
    log.out->roomIs(99);
    EXPECT_EQ(adapter->handleAttrFlowOut(0x183), 0);
    EXPECT_TRUE(log.wrote(one.next));
  }
}

TEST(Replay, SendsAnAttributeOrAKeyAsItStandsNow) {
  LogEnd log;
  auto const script = make<Script>("s");
  script->argvIs(0, "x");
  auto const adapter = log.serve(script);
  Zorva::ArgIndex index(0);
  unsigned id = 9;
  adapter->doNotification(0x104, nullptr);
  adapter->doNotification(0x102, nullptr);
  // A removal is replayed for a key that still exists, so its value is sent. The reverse holds for
  // run 9, which does not exist and goes out as a removal although an addition was asked for.
  adapter->doNotification(-0x182, &index);
  adapter->doNotification(0x183, &id);
  // Ids that the script has no such message for are passed over in silence, and so is a collection
  // when no key is given.
  for (Kox::AttributeId const other : {0x105, -0x103, 0x184}) adapter->doNotification(other, &id);
  adapter->doNotification(0x183, nullptr);
  EXPECT_TRUE(log.wrote("3 104 00; 3 102 00000000 00000000; 3 182 00000000 <x>; 3 -183 00000009"));
}

}  // namespace
}  // namespace AttrLogTest
