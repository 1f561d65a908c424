// What an adapter does with a message or a marker.
#include "tests/attrlog/log_end.h"
#include "tests/support/raises.h"
#include "tests/support/recorder.h"

namespace AttrLogTest {
namespace {

using Channel = Kox::MsgChannel::Constrainer::KoxEntry;
using Kox::EntityId;

class Receiving : public testing::Test {
 protected:
  // A copy of the peer's entity 3, whose changes go into the journal.
  template <class T>
  Zorva::AdapterPtr<T> watched(Ptr<T> const& entity, std::uint32_t flags = 0) {
    // The member holds one recorder, so a second call in the same test gives up the first. It is
    // in place before the adapter is made, and whatever binding the entity changes would be in the
    // journal.
    recorder_ = Support::watchWeakly<T>(entity, journal);
    return log.copy(entity, 3, flags);
  }
  // The entity must already have an adapter on this log, since the result is used without a check.
  std::uint64_t idOf(Ptr<Kox::Entity> const& entity) const {
    return entity->koxNboAttrLogSa(log.out)->entityId().value();
  }

  // Declared first and so destroyed last: the log takes its entities apart when it goes, and
  // anything that still reports then needs a journal to write to.
  Support::Journal journal;
  // An acceptor, so that identifiers such as 3, 5 and 7 are the peer's to allot and the messages
  // below may introduce them.
  LogEnd log{Demuxer::End::acceptor};
  Ptr<Dir> const dir = make<Dir>("d");
  Ptr<Script> const script = make<Script>("s");
  Ptr<Suite> const suite = make<Suite>("s");
  Ptr<Script::Run> const run = make<Script::Run>(1, nullptr);

 private:
  Ptr<Kox::PtrInterface> recorder_;
};

TEST_F(Receiving, OnlyThePeersOwnChangeIsKeptFromIt) {
  log.copy(run, 3);
  auto const client = Support::watch<Script::Run>(run, journal);
  // The reaction runs while the first message is being applied, so its change of failCount is made
  // inside the peer's change of passCount and still has to be sent.
  client->reaction = Support::once([&] { run->failCountIs(1); });
  // The second message repeats the value, so it adds nothing to the journal. It counts as received
  // all the same, which is why the later acknowledgement says 2. Neither passCount goes back to
  // the peer.
  log.receive("3 108 00000007; 3 108 00000007");
  run->exitCodeIs(2);
  EXPECT_EQ(journal.take(), "passCount failCount exitCode");
  // Each change of this end's says how many of the peer's it was made after: the reactor's, the
  // first; the host's, both.
  EXPECT_TRUE(log.wrote("1 86 #1; 3 109 00000001; 1 86 #2; 3 182 00000002"));
}

TEST_F(Receiving, AMessageInsideAnotherIsRefused) {
  // The flag makes the adapter look as if it were already in the middle of a message.
  auto const adapter = log.copy(run, 3, Flag::applyingInbound);
  EXPECT_EQ(
      Support::raised<Kox::InternalException>([&] { log.apply(*adapter, 0x108, "00000007"); }),
      "entity reactor is already active");
  // The refused message must leave the flag alone, because it belongs to the outer message that is
  // still being applied.
  EXPECT_TRUE(adapter->hasFlag(Flag::applyingInbound));
  EXPECT_EQ(run->passCount(), 0U);
}

TEST_F(Receiving, AReadOnlyProxyTakesOnlyWhatItsClassAllows) {
  struct Lenient : Script::KoxNboAttrLogSa {
    using KoxNboAttrLogSa::KoxNboAttrLogSa;
    bool readOnlyRemoteOk(Kox::AttributeId id) const override { return id == 0x106; }
  };
  // The adapter is made directly, since copy() would give the entity its class's usual adapter and
  // not this one.
  auto const adapter = make<Lenient>(Flag::readOnlyInbound, dir->testIs("t"), 0, log.out, nullptr);
  log.apply(*adapter, 0x106, "01");
  EXPECT_TRUE(dir->test("t")->saved());
  EXPECT_EQ(Support::raised<Kox::InternalException>([&] { log.apply(*adapter, 0x103, "01"); }),
            "write-update from readonly proxy: d/test/t peerName: peer");
  // The flag must be taken down when a message fails too. Left up, it would have the next message
  // refused as one inside another.
  EXPECT_FALSE(adapter->hasFlag(Flag::applyingInbound));
}

TEST_F(Receiving, StreamModeAnswersWithTheLocalValueAndChangesNothing) {
  // The answer is what this end has now: the argument at key 1, whether the peer set or removed
  // it, and a removal for key 2, which does not exist here. `unread` is what the adapter leaves
  // behind: all 9 bytes of the chunk, and the 8 bytes of a new member's identifier after its key.
  script->argvIs(1, "local");
  auto const adapter = watched(script, Flag::readOnlyInbound);
  struct {
    Kox::AttributeId id;
    char const* payload;
    std::size_t unread;
    char const* answer;
  } const cases[] = {
      {0x103, "01", 0, "3 103 00"},
      {0x102, "00000001 00000000 'x'", 9, "3 102 00000000 00000000"},
      {0x182, "00000001 <theirs>", 0, "3 182 00000001 <local>"},
      {0x182, "00000002 <theirs>", 0, "3 -182 00000002"},
      {-0x182, "00000001", 0, "3 182 00000001 <local>"},
      {0x183, "00000004 #5", 8, "3 -183 00000004"},
      {0x90, "0008 0000 00000183 00000000 00000004 #5", 8, "3 -183 00000004"},
  };
  for (auto const& [id, payload, unread, answer] : cases) {
    // A separate input holds nothing but this payload, so what remains in it afterwards is exactly
    // what the adapter did not read.
    auto const in = stream(payload);
    adapter->handleAttrDeserialization(id, {}, static_cast<std::uint32_t>(in->remaining()), in);
    EXPECT_EQ(in->remaining(), unread) << payload;
    EXPECT_TRUE(log.wrote(answer));
  }
  EXPECT_EQ(journal.take(), "");
}

TEST_F(Receiving, AnUnknownEnumerationNumberIsCountedAndStored) {
  log.copy(run, 3);
  log.copy(suite, 5);
  // The numbers 4 and 1 are known to their enumerations and must not be counted; 5 and ffffffff
  // are not known.
  log.receive("3 107 00000004; 5 185 00000001");
  EXPECT_EQ(log.demuxer->unknownEnums(), 0U);
  log.receive("3 107 00000005; 5 185 ffffffff");
  EXPECT_EQ(log.demuxer->unknownEnums(), 2U);
  EXPECT_EQ(run->result(), 5U);
  EXPECT_EQ(suite->execution(), 0xffffffffU);
}

TEST_F(Receiving, ChunksAreJoinedAndMarkersDiscardThem) {
  watched(run);
  std::string const start = "3 106 00000003 00000000 'a';";
  std::string const single = "3 106 00000001 00000000 'z'";
  // A chunk at position 0 starts a new text even when another is unfinished, and an empty payload
  // is a whole empty text. Markers for another attribute, 183 here, leave a started text alone,
  // while an abort or an end for 106 drops it. The run keeps its value from case to case, so each
  // expected text differs from the one before.
  std::pair<std::string, char const*> const cases[] = {
      {start + "3 106 00000003 00000001 'b'; 3 106 00000003 00000002 'c'", "abc"},
      {start + single, "z"},
      {"3 106", ""},
      {"3 begin 106;" + start + "3 begin 183; 3 end 183; 3 106 00000003 00000001 'bd'", "abd"},
      {start + "3 abort 106", nullptr},
      {start + "3 end 106", nullptr},
      {"3 end 106", nullptr},
  };
  for (auto const& [list, text] : cases) {
    SCOPED_TRACE(list);
    log.receive(list);
    EXPECT_EQ(journal.take(), text ? "output" : "");
    if (text) {
      EXPECT_EQ(run->output(), text);
    }
    // Nothing half received may stay behind, or a later chunk could be joined to it.
    EXPECT_FALSE(log.demuxer->flowIn(EntityId(3)));
  }
}

// A change of what the peer is sending waits until that has come: the peer's value then stands
// here, and what goes back is the value that this end has once it has taken it.
TEST_F(Receiving, WhatIsArrivingWaitsUntilItHasCome) {
  auto const adapter = log.copy(script, 3);
  log.receive("3 begin 182");
  script->argvIs(0, "waits");
  // False says that the collection is not finished: the change is held back while the peer's
  // transfer of argv is open.
  EXPECT_FALSE(adapter->koxHandleArgvSerializeColl());
  log.resumeAll();
  EXPECT_TRUE(log.wrote(""));
  // The abort closes the transfer as an end would, but sweeps nothing. It is the second message
  // received, hence the 2 in the acknowledgement.
  log.receive("3 abort 182");
  log.resumeAll();
  EXPECT_TRUE(log.wrote("1 86 #2; 3 182 00000000 <waits>"));

  // One byte of two has come when this end changes the description. The second chunk completes
  // "ab", which replaces "overtaken", and because the attribute was still owed, "ab" is what goes
  // back, after the fourth message.
  log.receive("3 102 00000002 00000000 'a'");
  script->descriptionIs("overtaken");
  log.resumeAll();
  EXPECT_TRUE(log.wrote(""));
  log.receive("3 102 00000002 00000001 'b'");
  EXPECT_EQ(script->description(), "ab");
  log.resumeAll();
  EXPECT_TRUE(log.wrote("1 86 #4; 3 102 00000002 00000000 'ab'"));
}

TEST_F(Receiving, AMemberIsMadeKeptOrReplaced) {
  // This end made the node itself, so it has no identifier yet, and it is marked for deletion.
  auto const old = suite->nodeIs(1, nullptr);
  old->koxMarkedForDeletionIs(true);
  watched(suite);
  // The key and the null test match the node that is here, so it is kept, given identifier 5 and
  // cleared of its mark. The repeat changes nothing either.
  log.receive("3 182+ 00000001 #0 #5; 3 182+ 00000001 #0 #5");
  EXPECT_EQ(journal.take(), "");
  EXPECT_EQ(idOf(old), 5U);
  EXPECT_FALSE(old->koxMarkedForDeletion());

  // Another identifier is another entity, and so is a node with another test.
  log.receive("3 182+ 00000001 #0 #7");
  EXPECT_EQ(journal.take(), "node(1) node(1)");
  EXPECT_EQ(idOf(suite->node(1)), 7U);
  log.receive("3 182+ 00000001 #3 #9; 3 -182 00000002");
  EXPECT_EQ(journal.take(), "node(1) node(1)");
  EXPECT_EQ(suite->node(1)->test(), suite);
  EXPECT_EQ(idOf(suite->node(1)), 9U);
  EXPECT_TRUE(log.wrote(""));
}

// An owner that is not bound here cannot read its addition, but the new member's identifier is the
// last 8 bytes of it. The peer hears that neither was taken, unless the member is bound already.
TEST_F(Receiving, AnAdditionForAnUnboundOwnerIsAnsweredForTheOwnerAndItsMember) {
  // The script is bound as 5, so in the last case the member is known and only its owner, 13, is
  // disowned.
  log.copy(script, 5);
  struct {
    char const* addition;
    char const* answers;
  } const cases[] = {
      {"b 102+ <a> #d", "b 83; d 83"},
      {"f 183+ #11", "f 83; 11 83"},  // Nothing but the identifier.
      {"13 106+ <a> #5", "13 83"},
  };
  for (auto const& one : cases) {
    log.receive(one.addition);
    EXPECT_TRUE(log.wrote(one.answers)) << one.addition;
  }
}

TEST_F(Receiving, AReactorCanTellWhichMemberIsBeingMade) {
  log.copy(dir, 3);
  auto const client = Support::watch<Dir>(dir, journal);
  Kox::MsgChannel::Constrainer seen;
  // The constrainer is copied inside the reaction because it describes the addition only while
  // that is being applied; the last line of the test finds it cleared.
  client->reaction = Support::once([&] { seen = Kox::MsgChannel::constrainer(); });
  log.receive("3 106+ <a> #5");
  EXPECT_EQ(seen.deserializingEid(), EntityId(5));
  EXPECT_EQ(seen.deserializingInParent(), dir.ptr());
  EXPECT_FALSE(Kox::MsgChannel::constrainer().deserializingInParent());
}

TEST_F(Receiving, TheChannelHearsOfReferencesMembersChunksAndSyncModes) {
  auto const channel = make<Channel>();
  auto const suiteRun = make<Suite::Run>(1, nullptr);
  struct {
    Ptr<Kox::Entity> entity;
    Kox::AttributeId id;
    char const* payload;
    unsigned mode;
  } const cases[] = {
      {dir, 0x103, "#0", 1},
      {dir, 0x104, "0001", 0},
      {dir, 0x102, "<a> #5", 1},
      {dir, -0x102, "<a>", 0},
      {dir, 0x87, "00000000", 3},
      {script, 0x102, "", 1},
      {script, 0x182, "00000000 <a>", 0},
      {suiteRun, 0x182, "00000001 #0", 1},
      {suiteRun, -0x182, "00000001", 0},
  };
  // The order of the cases matters: the removal of subdirectory a needs the addition before it.
  for (auto const& [entity, id, payload, mode] : cases) {
    // Set back each time, so that a mode left by one case cannot pass for the result of the next.
    channel->modeIs(Kox::MsgChannel::idle);
    log.apply(*entity->koxNboAttrLogSaIs(0, 0, log.out, channel.ptr()), id, payload);
    EXPECT_EQ(channel->mode(), mode) << id;
  }
}

TEST_F(Receiving, AnOwnerWithALocalIdentifierLeavesItInTheMessage) {
  auto const adapter = log.copy(dir, 0x0102030405060708);
  EXPECT_EQ(log.demuxer->reactorCount(), 0U);
  // The member's identifier lies across the end of the ring.
  In& in = *log.demuxer->in();
  // All but one of these bytes are consumed, which moves the place where the next payload is
  // written close to the end of the ring.
  in.feed(Bytes(4088));
  in.nextBytes(4087);
  in.forgetConsumed();
  log.apply(*adapter, 0x102, "<a> #5");
  EXPECT_EQ(idOf(dir->subdir("a")), 5U);

  std::uint32_t words[2];
  // Reads the 8 bytes just before the cursor, where the member's identifier 5 had been. They now
  // hold the owner's identifier, low word first, so it was written over the member's, in two
  // pieces around the end of the ring.
  in.buffer().read(in.cursor() - sizeof words, words, sizeof words);
  EXPECT_EQ(words[0], 0x05060708U);
  EXPECT_EQ(words[1], 0x01020304U);

  log.apply(*adapter, 0x87, "00000002");
  EXPECT_EQ(adapter->syncMode(), Adapter::unsynced);
}

TEST_F(Receiving, AnEnvelopeCarriesTheFirstOwnedCollectionThatItOffers) {
  watched(dir);
  // The first listed id that is an owned collection of a directory is used: 105 is unknown and 106
  // is test, so a test is made although 107 is listed too. In the second case the key <b> ends at
  // 0x11, and the stated end of 0x17 makes the reader skip the six bytes after it. A list that is
  // empty or offers no such collection changes nothing.
  std::pair<char const*, char const*> const cases[] = {
      {"3 90+ 0010 0000 00000105 00000106 00000107 ffffffff <a> #5", "test(a)"},
      {"3 90+ 0008 0017 00000107 ffffffff <b> 010203040506 #7", "suite(b)"},
      {"3 -90 000c 0011 fffffefd fffffef9 <b>", "suite(b)"},
      {"3 90+ 0008 0000 00000104 ffffffff <c> #9", ""},
      {"3 -90 0004 0000 <a>", ""},
  };
  for (auto const& [message, events] : cases) {
    log.receive(message);
    EXPECT_EQ(journal.take(), events) << message;
  }
  EXPECT_EQ(idOf(dir->test("a")), 5U);
  EXPECT_FALSE(dir->suite("b"));

  // A script's argv is no owned collection.
  dir->test("a")->argvIs(1, "stays");
  // The list has -182 for argv and then -183 for run. Both have key 1, but argv is passed over, so
  // the run is deleted and the argument stays.
  log.receive("5 183+ 00000001 #b; 5 -90 000c 0000 fffffe7e fffffe7d 00000001");
  EXPECT_EQ(dir->test("a")->argv(1), "stays");
  EXPECT_FALSE(dir->test("a")->run(1));
}

TEST_F(Receiving, AnEndMarkerSweepsWhatTheTransferLeftOut) {
  // Runs 1 and 2 have identifiers, and run 3 has none.
  std::pair<char const*, char const*> const cases[] = {
      {"3 begin 183; 3 183+ 00000001 #5; 3 end 183", "run(2) run(3)"},
      {"3 begin 183; 3 183+ 00000003 #9; 3 183+ 00000004 #b; 3 end 183", "run(4) run(2) run(1)"},
      {"3 end 183", "run(3)"},
      {"3 begin 183; 3 abort 183", ""},
      {"3 begin 183; 3 abort 183; 3 end 183", "run(2) run(1) run(3)"},
      {"3 begin 182; 3 182 00000001 <x>; 3 182 00000002 <y>; 3 end 182", "argv(2) argv(0)"},
      {"3 end 182; 3 begin 102; 3 end 102", ""},
  };
  for (auto const& [list, events] : cases) {
    SCOPED_TRACE(list);
    // Each case changes the collections, so each has an end and an owner of its own.
    LogEnd end(Demuxer::End::acceptor);
    auto const owner = make<Script>("s");
    for (unsigned const key : {0, 1, 2}) owner->argvIs(key, "x");
    // This run is made here and is not named by the peer. An end without a begin sweeps only such
    // members, and so takes run 3 alone.
    owner->runIs(3);
    end.copy(owner, 3);
    end.receive("3 183+ 00000001 #5; 3 183+ 00000002 #7");
    // Watching begins after the peer's runs 1 and 2 are in, so the journal holds only what the
    // case's own list does.
    auto const client = Support::watch<Script>(owner, journal);
    end.receive(list);
    EXPECT_EQ(journal.take(), events);
    EXPECT_TRUE(end.wrote(""));
    EXPECT_FALSE(end.demuxer->flowIn(EntityId(3)));
  }
}

// Both references lead to the same run, and the transfer names only key 2. Key 1 is swept as a
// reference, the relay on the same entity passes that on as a removal, and the run itself must
// still be in its script.
TEST_F(Receiving, ASweepOfReferencesSparesTheRunsAndIsPassedOn) {
  LogEnd relay;
  auto const suiteRun = make<Suite::Run>(1, nullptr);
  for (unsigned const key : {1, 2}) suiteRun->runIs(key, script->runIs(7));
  log.copy(suiteRun, 3);
  log.copy(script->run(7), 5);
  relay.serve(suiteRun);
  log.receive("3 begin 182; 3 182 00000002 #5; 3 end 182");
  EXPECT_TRUE(relay.wrote("3 -182 00000001"));
  EXPECT_TRUE(script->runDel(7));
}

TEST_F(Receiving, ASweepRepeatsForWhatReactorsAddButNotForEver) {
  // The node has no identifier, so an end without a begin sweeps it.
  suite->nodeIs(5, nullptr);
  log.copy(suite, 3);
  auto const client = Support::watch<Suite>(suite, journal);
  // While node 5 is being removed the reaction adds node 1, again without an identifier, and a
  // further round of the sweep takes that too.
  client->reaction = Support::once([&] { suite->newNode(1, nullptr); });
  log.receive("3 end 182");
  EXPECT_EQ(journal.take(), "node(5) node(1)");

  // This reaction adds a node whenever one is removed. The sweep has to give up after some rounds,
  // or receive() would not return, and the last node added is left standing.
  client->reaction = [&] { suite->newNode(1, nullptr); };
  suite->newNode(1, nullptr);
  log.receive("3 end 182");
  EXPECT_TRUE(suite->node(1));
}

TEST_F(Receiving, TheSyncModeReachesEveryAdapterOfThatEntityAndIdentifier) {
  // An initiator allots 3 first, so `same` shares both entity and identifier with the log,
  // `otherId` has the directory under 5, and `otherEntity` has 3 for the script.
  LogEnd same, otherId, otherEntity;
  auto const mount = make<Kox::Dir>("mount");
  auto const entry = mount->entryIs(dir);
  Ptr<Adapter> const reached[] = {log.copy(dir, 3), same.serve(dir)};
  Ptr<Adapter> const passedOver[] = {otherId.copy(dir, 5), otherEntity.serve(script)};
  for (auto const& [message, mode] : {std::pair{"3 87 00000002", 2U}, {"3 87 00000001", 1U}}) {
    log.receive(message);
    for (auto const& adapter : reached) {
      EXPECT_EQ(adapter->syncMode(), mode);
      EXPECT_FALSE(adapter->hasFlag(Flag::changingSyncMode));
    }
    for (auto const& adapter : passedOver) EXPECT_EQ(adapter->syncMode(), 0U);
    EXPECT_EQ(entry->mode(), mode == 1 ? 3U : 0U);
  }
}

TEST_F(Receiving, BeforeTheLogIsConnectedSyncModesFrameATransferOfAllCollections) {
  script->argvIs(0, "stale");
  script->argvIs(1, "kept");
  script->runIs(1);
  watched(script);
  // Mode 2 opens the transfer and mode 1 closes it, with no begin or end for any collection.
  // Argument 1 is named and kept, while argument 0 and run 1 are not named.
  std::string const transfer = "3 87 00000002; 3 182 00000001 <kept>; 3 87 00000001";
  log.receive(transfer);
  EXPECT_EQ(journal.take(), "");
  // The same messages sweep in this state, though they did not in the state in which the log
  // starts.
  log.demuxer->stateIs(Demuxer::reconciling);
  log.receive(transfer);
  EXPECT_EQ(journal.take(), "argv(0) run(1)");
  EXPECT_TRUE(log.wrote(""));
}

// Before the log is connected, a synced mode would sweep run 1, which has no identifier.
TEST_F(Receiving, ASyncModeWithAByteLeftOverChangesNothing) {
  script->runIs(1);
  auto const adapter = watched(script);
  log.demuxer->stateIs(Demuxer::reconciling);
  EXPECT_EQ(Support::raised<Kox::AttrLogException>([&] { log.receive("3 87 00000001 00"); }),
            "malformed attribute log: bytes are left over after the last value");
  EXPECT_EQ(adapter->syncMode(), Adapter::unsynced);
  EXPECT_EQ(journal.take(), "");
  EXPECT_TRUE(script->run(1));
}

TEST_F(Receiving, ASettledWithAByteLeftOverLetsGoOfNothing) {
  log.copy(dir, 3);
  Ptr<Kox::PtrInterface> recorder;
  {
    auto const dropped = make<Dir>("dropped");
    recorder = Support::watchWeakly<Dir>(dropped, journal);
    // After this scope the directory's context is what keeps `dropped` alive, as the recorder
    // holds it only weakly. Setting the context to null then leaves it in custody.
    dir->contextIs(dropped);
  }
  log.take();
  // This end keeps what the peer let go of until the peer has settled.
  log.receive("3 103 0000000000000000");
  EXPECT_EQ(Support::raised<Kox::AttrLogException>([&] { log.receive("1 85 00000000 00"); }),
            "malformed attribute log: bytes are left over after the last value");
  EXPECT_EQ(journal.take(), "");
  EXPECT_TRUE(log.wrote(""));
  // Settling lets go of what custody holds. That zeroReferences comes only now shows that the
  // faulty message had not settled anything.
  log.demuxer->custody().settle(true);
  EXPECT_EQ(journal.take(), "zeroReferences");
}

TEST_F(Receiving, AnAdapterMadeWhileApplyingSweepsOnlyBeforeTheLogIsConnected) {
  dir->subdirIs("a");
  dir->testIs("b");
  dir->suiteIs("c");
  auto const client = Support::watch<Dir>(dir, journal);
  // Three adapters are made and only the last one sweeps: this one applies a message but the log
  // is in its starting state, the next is made in the connecting state without the flag, and the
  // last has both.
  make<Dir::KoxNboAttrLogSa>(Flag::applyingInbound, dir, 0, log.out, nullptr);
  log.demuxer->stateIs(Demuxer::connecting);
  make<Dir::KoxNboAttrLogSa>(0, dir, 0, log.out, nullptr);
  EXPECT_EQ(journal.take(), "");
  make<Dir::KoxNboAttrLogSa>(Flag::applyingInbound, dir, 0, log.out, nullptr);
  EXPECT_EQ(journal.take(), "subdir(a) test(b) suite(c)");
  EXPECT_TRUE(log.wrote(""));
}

}  // namespace
}  // namespace AttrLogTest
