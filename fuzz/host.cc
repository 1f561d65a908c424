/*
 * Plays one end of a replication link against bytes from a peer, and checks that the link keeps
 * its promises. The constructor prepares the trees that the Setup asks for. receive() then feeds
 * the link message by message, with the host's own writes, drains and relaying in between, and
 * checkPromises() compares the trees at the end. Once the link throws a Kox::Exception, refused_
 * stops all further traffic on it. Entities that may end up pinned or on a cycle are remembered
 * through weak handles, for the destructor to release.
 */
#include "fuzz/host.h"

#include "fuzz/catalogue.h"
#include "fuzz/require.h"
#include "kox/attrlog/anatomy.h"

namespace Fuzz {
namespace {

using Kox::Entity;
using Kox::Flag;
using Kox::Ptr;
using Kox::NboAttrLog::Message;
using Support::Link;

std::span<std::byte const> asBytes(std::string_view text) { return std::as_bytes(std::span(text)); }

std::uint32_t flagIf(bool wanted, std::uint32_t flag) { return wanted ? flag : 0; }

std::string drained(Link& link) {
  // This is 4 MiB. A link that keeps talking past it fails the check below instead of looping for
  // ever.
  constexpr std::size_t farTooMany = 1 << 22;
  std::string all;
  for (auto bytes = link.outgoing(); !bytes.empty(); bytes = link.outgoing()) {
    all.append(reinterpret_cast<char const*>(bytes.data()), bytes.size());
    link.sent(bytes.size());
    require(all.size() < farTooMany, "a link runs out of things to say");
  }
  return all;
}

// One of the host's own changes. Answers the entity that it may have made or put on a cycle.
Ptr<Entity> change(Zorva::Dir& dir, unsigned choice, Ptr<Entity> const& elsewhere) {
  // The remainder picks the change, and cases 0 and 4 also use the number as the value: 12 gives
  // case 4 and the description "12".
  switch (choice % 8) {
    case 0:
      dir.subdirIs("d")->cellIdIs(static_cast<std::uint16_t>(choice));
      return dir.subdir("d");
    case 1:
      dir.subdirDel("d");
      return nullptr;
    case 2:
      dir.contextIs(elsewhere);
      return &dir;
    case 3:
      dir.contextIs(dir.subdir("d"));
      return nullptr;
    case 4:
      dir.testIs("t")->descriptionIs(std::to_string(choice));
      return dir.test("t");
    case 5:
      dir.testIs("t")->runIs(2)->argvIs(1, "y");
      return dir.test("t");
    case 6:
      dir.testIs("t")->runDelAll();
      return dir.test("t");
    default:
      dir.suiteIs("s")->nodeDel(1);
      dir.suite("s")->nodeIs(1, dir.test("t"));
      return dir.suite("s");
  }
}

}  // namespace

// The link is built before this body runs, so the last demuxer found is its own.
Host::End::End(Link::End end, Kox::NboAttrLog::LinkOptions options) : link(end, options) {
  for (auto it = Kox::globalNboAttrLogDemuxerManager().nboDemuxerIterator(); it; ++it) {
    demuxer = it.operator->();  // The newest comes last.
  }
}

Host::Host(Setup setup)
    : setup_(setup),
      random_(setup.seed + 1U),
      end_(Link::End::acceptor,
           {.replicaFlags = flagIf(setup.has(Setup::protectsReplica), Flag::readOnlyOutbound) |
                            flagIf(setup.has(Setup::defersReplica), Flag::alwaysDefer)}) {
  if (setup.has(Setup::adopts)) {
    auto const stale = newCatalogue("peer");
    for (auto const& entity : Kox::NboAttrLog::subtree(*stale)) {
      entity->entityFlagIs(Entity::namedByPeer);
    }
    // The context was made on its own and is only referred to by "d", so it is marked by a step of
    // its own.
    stale->subdir("d")->context()->entityFlagIs(Entity::namedByPeer);
    end_.link.adopt(stale);
    if (setup.has(Setup::relays)) relayed_ = stale;
  }
  if (setup.has(Setup::publishes)) {
    own_ = newCatalogue("own");
    // The twin gets the host's writes to own_ and nothing from the peer, so a difference in the
    // end is the peer's doing.
    if (setup.has(Setup::protectsOwn)) twin_ = newCatalogue("own");
    for (auto const& entity : Kox::NboAttrLog::subtree(*own_)) answerFor(entity);
    end_.link.publish(own_, flagIf(setup.has(Setup::protectsOwn), Flag::readOnlyInbound) |
                                flagIf(setup.has(Setup::defersOwn), Flag::alwaysDefer));
    if (!setup.has(Setup::stalls)) drain();
  }
  relay();
}

Host::~Host() {
  // The links go before the trees are taken apart, so that none of it is replicated.
  end_.link.close();
  onward_.reset();
  third_.reset();
  Support::Entities remaining{std::move(twin_), std::move(own_), std::move(relayed_)};
  for (auto const& handle : answeredFor_) {
    remaining.emplace_back(const_cast<Entity*>(static_cast<Entity const*>(handle->rawNotifier())));
  }
  Support::breakCycles(remaining);
}

void Host::receive(std::string_view bytes) {
  for (Frame const& frame : framesOf(bytes)) {
    answerForPin(end_, frame);
    noteOpenTransfer(frame);
    // The original bytes are passed on and not frame.bytes(), since a Frame does not keep all
    // fields and would replace odd values in them.
    give(bytes.substr(0, frame.size()));
    bytes.remove_prefix(frame.size());
    if (refused_) return;
    actBetweenMessages();
  }
  give(bytes);
  // What is left is not a whole message, and checkPromises() then does not insist on an idle link.
  endsInsideMessage_ = !bytes.empty();
}

std::string Host::takeAnswer() {
  drain();
  return std::exchange(answer_, {});
}

void Host::checkPromises() {
  drain();
  // A reference into an adopted tree waits for as long as the peer likes. So does a change of what
  // the peer is sending, but that wait can be ended here.
  if (!end_.link.idle() && !endsInsideMessage_ && !setup_.has(Setup::adopts)) {
    give(closingMarkers_);
    drain();
    require(end_.link.idle(), "a link that waits for nothing becomes idle");
  }
  relay();
  if (relayed_) {
    require(onward_->link.idle(), "a relay becomes idle");
    auto const difference = Support::difference(relayed_, third_->link.replica("peer"));
    require(difference.empty(), "a relay passes on what it has", difference);
  }
  if (twin_) {
    end_.link.close();
    auto const difference = Support::difference(twin_, own_);
    require(difference.empty(), "the peer cannot change a read-only tree", difference);
  }
}

// Any other exception leaves the target, which libFuzzer reports.
template <class Call>
void Host::untilRefused(Call const& call) {
  try {
    if (!refused_) call();
  } catch (Kox::Exception const&) {
    refused_ = true;
    require(end_.link.outgoing().empty() && end_.link.idle(), "a refusal closes the link");
  }
}

void Host::drain() {
  untilRefused([&] { answer_ += drained(end_.link); });
}

void Host::give(std::string_view bytes) {
  untilRefused([&] {
    while (!bytes.empty()) {
      // A piece is 0 to 47 bytes long, so 100 bytes may go as 47, 0, 40 and 13. An empty piece
      // takes nothing away, and the loop draws again.
      auto const piece = setup_.has(Setup::cuts) ? bytes.substr(0, random_() % 48) : bytes;
      end_.link.receive(asBytes(piece));
      bytes.remove_prefix(piece.size());
    }
  });
}

void Host::noteOpenTransfer(Frame const& frame) {
  using Adapter = Kox::StreamAdapter;
  bool const isMarker = frame.number == Message::marker;
  bool const mayBeChunk = frame.number == Zorva::Test::Attr::description ||
                          frame.number == Zorva::Suite::Node::Attr::path ||
                          frame.number == Zorva::Test::Run::Attr::output;
  if (!isMarker && !mayBeChunk) return;
  // A marker names its attribute in the first four bytes of its payload, another message in its
  // number. Either way the marker built here ends that transfer, and it is kept until
  // checkPromises() has to end the wait.
  std::string const attribute = isMarker ? frame.payload.substr(0, 4) : bytesOf(frame.number);
  std::string const payload = attribute + bytesOf(+Adapter::attrTransactionEnd) + bytesOf(0U);
  closingMarkers_ += Frame{frame.entity, Message::marker, payload}.bytes();
}

void Host::actBetweenMessages() {
  if (setup_.has(Setup::writes) && oneIn(4)) write();
  if (setup_.has(Setup::sends) && oneIn(4)) drain();
  // Until there is a tree to relay, each message brings a new try. After that it is about one in
  // eight.
  if (!relayed_ || oneIn(8)) relay();
}

void Host::write() {
  auto const choice = static_cast<unsigned>(random_());
  auto const replica = Kox::dynamicCast<Zorva::Dir>(end_.link.replica("peer"));
  if (replica && oneIn(2)) {
    answerFor(change(*replica, choice, own_));
  } else if (twin_) {
    // Both trees get the same choice and no reference from elsewhere, so that they stay equal.
    answerFor(change(*own_, choice, nullptr));
    change(*twin_, choice, nullptr);
  } else if (own_) {
    // Without a twin, own_ may refer into the peer's tree, just as the replica may refer to own_
    // above, so a cycle can span both.
    answerFor(change(*own_, choice, replica ? replica->test("t") : nullptr));
  }
}

// The third end hears nothing but this library's own words, so it must refuse none of them.
void Host::relay() {
  if (!setup_.has(Setup::relays)) return;
  if (!onward_) {
    if (!relayed_) relayed_ = end_.link.replica("peer");
    // Only the root of a tree is relayed. An entity that has a parent is dropped here, and the
    // next call looks again.
    if (relayed_ && relayed_->parent()) relayed_ = nullptr;
    if (!relayed_) return;
    onward_.emplace(Link::End::initiator);
    third_.emplace(Link::End::acceptor);
    onward_->link.publish(relayed_, flagIf(setup_.has(Setup::defersRelay), Flag::alwaysDefer));
  }
  // Goes round until the third end has nothing to answer, as each answer may give onward_ more to
  // say.
  do {
    std::string const bytes = drained(onward_->link);
    std::string_view rest = bytes;
    for (Frame const& frame : framesOf(bytes)) {
      answerForPin(*third_, frame);
      third_->link.receive(asBytes(rest.substr(0, frame.size())));
      rest.remove_prefix(frame.size());
    }
  } while (Support::carry(third_->link, onward_->link) > 0);
}

// The host breaks the cycles and pins of this entity in the end, if it has lived that long.
void Host::answerFor(Ptr<Entity> const& entity) {
  if (!entity) return;
  answeredFor_.push_back(Kox::make<WeakHandle>());
  // Made weak before it points at the entity, so that the handle does not keep it alive.
  answeredFor_.back()->isWeakReferenceIs(true);
  answeredFor_.back()->notifierIs(entity);
}

// A replicated `isNondestructing` is meant to outlast the link.
void Host::answerForPin(End const& end, Frame const& frame) {
  if (frame.number != Kox::FrameworkAttr::isNondestructing) return;
  // Only a payload that starts with a byte 1 counts as a pin; a 0 or an empty payload is passed
  // over.
  if (!frame.payload.starts_with('\1')) return;
  if (auto const* const adapter = end.demuxer->reactor(Kox::EntityId(frame.entity))) {
    answerFor(adapter->koxNotifierEntity());
  }
}

}  // namespace Fuzz
