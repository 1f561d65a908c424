#pragma once

#include <deque>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tests/simulation/connection.h"
#include "tests/simulation/keys.h"

namespace Simulation {

// Sees a loss that both ends share, which no comparison of their trees can: it keeps the keys that
// each host filled in its collections, and those it emptied, and at a quiet point requires that
// every key that some host filled and no host emptied is still filled at some host.
//
// The hosts' copies of one entity share an identity, which follows the links: a copy takes the
// identity of the entity at the end that named it. The protocol may take away what it never
// promised to keep, and that is forgiven:
//   - only what a host's trees lead to is promised: their members, what those refer to, and the
//     members of that. An entity that nothing leads to lives as long as the end that named it
//     keeps it;
//   - adopt discards what the adopting host changed in the adopted trees, for the publisher's,
//     and so does the end of a full transfer from the peer what the host added to that collection
//     while the transfer was arriving; until the peer has announced the adopted trees, what the
//     host changes out of them may lose the reference that leads to it;
//   - writes that cross may lose what the acceptor adds, and only that: a key that a host that
//     accepts a link filled in an entity, while another host changed that key, or took out of
//     its place the entity or an owner above it, or, out of the host's trees, changed what leads
//     the trees to it there, before the next quiet point, is not promised; but when both filled
//     the same key, and in a tree under a root, one of them stays, unless adopt has discarded one
//     of them since: the crossing may have taken the other away. What a host that only initiates
//     fills is promised, crossing or not;
//   - where writes cross, the initiator's prevail: what its host last did to a key (filled or
//     emptied it), after the acceptor's host last did, stands at both ends at the quiet point; but
//     only in a window without a new connection, and in a member of both hosts' trees, since a
//     change inside a member that the other host removed goes with the member;
//   - a copy that its host took out of an adopted tree before the peer's transfer bound it
//     follows the peer's entity no more: what the host fills in it from then on is its own;
//   - a copy that the peer's transfer removes from an adopted tree is taken apart with the copies
//     below it, as its original died, though its host may keep it: what the host fills in one of
//     them during that call into the link, as a reactor that the removal runs does, may go too;
//   - nor does one that its link announced as its own before then, as when its host announced the
//     member again: it takes the place of the peer's entity at the peer, which goes, and with it
//     what was filled in it;
//   - nor does a copy that an earlier link made follow the entity that its link named, once that
//     entity is out of its host's trees and no link announces it: what that host fills in it is
//     its own;
//   - a link that closes lets go of the copies that its host's trees do not hold, and with one
//     goes what the host filled in it and the bytes in flight had yet to bring to the end that
//     named it; so it goes with a copy that dies while no link binds it, as after its host took
//     it out of its trees while cut off. A member that the host named below such a copy dies
//     with it, as one that the host let go of: its copies elsewhere go as it did;
//   - once the end that named an entity has let go of it, the release empties its copies. That
//     end's host let it go, or took it out of its trees (one of no owner by dropping a reference
//     to it, a member below by removing an owner above that died of it) and filled no key with it
//     nor referred to it since, even where the peer's copies there kept it alive a while longer, or
//     the peer's trees led to it only through a reference that the host had changed since (one that
//     the host dropped since the last quiet point may have been that); or its link did, when no
//     host's tree led to the entity any more, or when the peer's trees did not lead to it as its
//     link wrote a settlement that has arrived, or led to it only through what the peer's host
//     filled that writes that cross may lose, which the end that named it, the initiator, may
//     have skipped;
//   - a link takes apart what nothing that a host keeps, no tree and no handle, leads to any more,
//     as only cycles keep it alive: what was filled in it goes, even where a reactor that the
//     teardown runs leads its host anew to it.
class Oracle {
 public:
  Oracle(std::deque<Host> const& hosts, std::deque<Connection> const& connections)
      : hosts_(hosts), connections_(connections) {}
  Oracle(Oracle const&) = delete;
  Oracle& operator=(Oracle const&) = delete;

  // From the hosts.
  void watched(Host const&, Entity&);
  void died(Host const&, Entity const&);
  // The host holds the entity no more: a death that a link delays is still the host's doing.
  void letGo(Host const&, Entity const&);
  // A change of the host's to an owner stopped referring to the entity, or began to.
  void referenceDropped(Host const&, Entity const&);
  void referredTo(Host const&, Entity const& owner, Entity const&);
  // After a change of the host's to the owner, which held `before` until then.
  void changed(Host const&, Entity& owner, Keys const& before, Keys const& after);
  // Of a change that the host sees, before its reactors act on it. One that no change of the host's
  // made is its link's.
  void notified(Host const&, Entity const&);
  // The host told the owner's reactors of a change of that key, which may have changed nothing: its
  // link sends what the key holds then, as a change that may cross another host's there.
  void keyNotified(Host const&, Entity& owner, Key const&);
  // The host answers for its copy from now on. The copy no longer follows the peer's entity once
  // no link binds it to that one: until then, the release of that one's death still empties it. One
  // that a link of the host's names is what the peer's copies follow, and stays so.
  void ownNow(Host const&, Entity&);

  // From the connections. Before the links are made, and so before either end adopts.
  void connecting(Connection const&);
  // The links are made. Where the acceptor publishes, its transfer sends its trees again, which the
  // initiator's changes of the same places cross and win against.
  void connected(Connection const&);
  // Around every call into a link, in which a death that no change of a host's caused is the
  // link's doing.
  void linkWorkIs(bool);

  // Before a link closes, while both ends still bind what it bound. Identities follow the links,
  // and a binding that nothing looked at since the link made it would otherwise go unseen: as
  // where a host's own member under a key, which the peer no longer knew, was bound to the peer's
  // new member under that key, and is a copy of that one from then on, though the next link names
  // it as the host's.
  void unbinding() { identifyAll(); }

  // Around the closing of that host's link. Answers the host whose link was closing before. The
  // link lets go of the copies that the host answers for, which are the host's own from then on: a
  // host answers for a copy while its link is up only where it has that one link.
  Host const* closingIs(Host const* host);

  // The identities that the host's trees lead to now. At an acceptor, not through what its host
  // filled that writes that cross may lose: the initiator may have skipped that.
  std::set<unsigned> reachOf(Host const&, bool isAcceptor);
  // A settlement that the link wrote when its host reached those has arrived at the peer, which
  // may now let go of what that host no longer reached.
  void settlementArrived(std::set<unsigned> const& reached);
  // The link at that end has written the begin of a full transfer, and it is scanned now.
  void transferWritten(Connection const&, std::size_t writer, MarkerScanner::Marker const&);

  // At a quiet point. Raises what is lost.
  void requireNothingLost();

 private:
  using Identity = unsigned;

  struct Instance {
    Identity identity = 0;
    bool namesIt = false;  // Some link of its host has announced it under an identifier of its own.
    bool isAnsweredFor = false;  // By its host, while a link still binds it to the peer's entity.
    bool isLetGo = false;        // By its host.
    // By its host too: a member that the host names, which a change of the host's took out of its
    // trees, or an entity of no owner that a change of the host's stopped referring to; and with
    // which no change of the host's has filled a key, nor referred to it, since.
    bool isTakenOut = false;
    // By its host too, since the last quiet point: a change of the host's dropped a reference to
    // it, or one that what the change killed held, as a run its test, which the peer's copy may
    // still hold, and may have been all that the peer's trees led to it by when the peer settled.
    bool isDropped = false;
  };
  using Instances = std::unordered_map<Entity const*, Instance>;

  // A key of the entity with that identity.
  struct Fact {
    Identity identity;
    Key key;
    friend auto operator<=>(Fact const&, Fact const&) = default;
  };
  static std::string describe(Fact const&);
  // The hosts that filled it, by name. Adopt may have discarded what some of them filled.
  struct Fillers {
    std::set<std::string> promised;
    std::set<std::string> discardable;
  };

  template <class... Words>
  void trace(Words const&... words) const {
    hosts_.front().world().trace(words...);
  }
  void identityIs(Host const&, Entity&, Instance&, Identity);
  // The copy is its host's own from now on, under an identity of its own.
  void splitOff(Host const&, Entity&, Instance&);
  // Whether the test holds at some end of a connection that is at the host.
  template <class Test>
  bool anyEndAt(Host const&, Test const&) const;
  bool isBoundToPeer(Host const&, Entity&) const;
  // Whether the host's copy is bound by no link, nor may yet be, while its host has one.
  bool isForsaken(Host const&, Entity&) const;
  // Of a copy that the link at that end names. One that the link announced as a member of its own
  // while it awaited adoption there, and followed the peer's entity, follows it no more: a change
  // of its host's to an owner put it in the place of the peer's member, which gives way to it at
  // the peer.
  void splitOffIfPutInPlace(Connection const&, std::size_t end, Entity&, Instance&,
                            Instance const& copy);
  // Whether the entity, which the host names, is out of its trees and announced by no link, while
  // another host has a copy of it that an earlier link made: no link can bind the two again, since
  // a transfer binds only the members of a tree, and an announcement makes a new copy.
  bool isCutOff(Host const&, Entity&, Instance const&);
  // Whether an owner above the entity is a copy.
  bool isBelowCopy(Host const&, Entity const&);
  // Notes that a change of the host's took what the host names out of its trees.
  void takeOut(Host const&, Entity const&, Instance&);
  // Notes that the members below it, which the host names, went out of its trees with it, or, with
  // `isTakenOut` false, came back with it.
  void takeOutBelow(Host const&, Entity const& top, bool isTakenOut = true);
  // Notes that a change of the host's, which the entity dies of, dropped what it referred to.
  void dropReferencesOf(Host const&, Entity const& dying);
  Instance* find(Host const&, Entity const&);
  // The instance of what holds the key, unless that died during the host's change.
  Instance* holderOf(Host const&, Key const&, std::set<void const*> const& died);
  Identity fresh();
  void identify(Host const&, Entity&);
  void identifyAll();
  // Of the copies from earlier links that a link of their host's names now, as a transfer of the
  // trees that the host publishes names their members: the peer's copies follow them from then on.
  // A death may come before anything else looks at one, as when its host removes it, and the link
  // forgets the name first; it is the death of the named entity all the same. And of the host's own
  // entities that a link has bound to the peer's, as an adopted member that the first transfer
  // finds under its key: copies from then on, which the peer's release empties, though nothing
  // that the host sees may change as they are bound.
  void identifyBindings();
  void retire(Identity);
  bool isRetired(Identity identity) const { return retired_.at(identity); }
  Entities promisedOf(Host const&) const;
  bool isReachedAnywhere(Identity);
  // Whether a tree or a handle of some host leads to an entity of that identity.
  bool isKeptAnywhere(Identity);
  // The host's fills of that identity are no longer promised.
  void forgiveFillsOf(Host const&, Identity);
  // What a link took out of the entities that nobody kept is no longer promised.
  void forgiveTeardowns();
  // Whether the host's copy from an earlier link awaited adoption as the outermost call into a
  // link began, and no longer does: the peer's transfer has removed it from the adopted tree.
  bool hasLeftAdoptedTree(Host const&, Entity&) const;
  // What the removal of such copies took out of them is no longer promised.
  void forgiveTakenApart();
  bool isTransferring(Host const&, Entity& owner, Kox::AttributeId collection) const;
  // Whether the host makes the change that it sees: one that it began inside the innermost call
  // into a link, or outside any. What the call does inside a change that was under way as it began
  // is the link's.
  bool isHostsChange(Host const&) const;
  // Notes a fill that a full transfer among the bytes that a peer has written and that are not
  // scanned yet may take away.
  void awaitScan(Host const&, Entity& owner, Fact const&);
  // The entity's identity and those of its owners, and whether the topmost is a root of the host.
  std::pair<std::vector<Identity>, bool> ownersOf(Host const&, Entity const&);
  // The identities of what the host's trees lead to the entity through, from the nearest up: the
  // owners and referrers on the first way that they lead by. None when they do not lead to it.
  std::vector<Identity> wayTo(Host const&, Entity const&);
  // Whether a host other than the named one changed any of those entities since the last quiet
  // point, or a member below one of them.
  bool isTouchedByOthers(std::string const& host, std::vector<Identity> const& identities);
  // Whether another host's change crossed the fill, so far, and the key is not one that both
  // filled.
  struct Fill;
  // Whether the host accepts a link: where writes cross, the initiator's change wins.
  bool accepts(Host const&) const;
  bool isCrossed(Fill const&) const;
  void crossRepublished(Host const& initiator, Fact const& place, Identity member);
  bool mayBeLost(Fill const&);
  void judgeCrossings();
  // The members of the host's trees, by identity.
  std::map<Identity, Entity*> membersOf(Host const&);
  void requireInitiatorsActionsStand();
  void judgeDeaths();

  std::deque<Host> const& hosts_;
  std::deque<Connection> const& connections_;
  std::unordered_map<Host const*, Instances> instances_;
  std::vector<bool> retired_{false};  // By identity; 0 names nothing.
  std::map<Fact, Fillers> facts_;
  // Since the last quiet point: the entities that each host changed, with the owners above them,
  // and what each filled, with whether that was under one of its roots.
  struct Fill {
    Fact fact;
    std::string host;
    std::vector<Identity> owners;  // Out of the trees, with the way that the trees lead to them by.
    bool isUnderRoot;
    bool isExposed;         // To a transfer from the peer, which may take it away.
    bool isUndone = false;  // The same host emptied that key afterwards.
    std::size_t inTrees;    // How many of `owners` hold it as members, from the owner up.
    bool byAcceptor;        // The host accepted a link as it filled the key.
  };
  std::map<std::string, std::set<Identity>> touched_;
  // The places that each host filled or emptied, and the members that it took out of them.
  std::map<std::string, std::set<Fact>> touchedPlaces_;
  std::map<std::string, std::set<Identity>> takenOut_;
  // The members whose keys a host notified: its link sends the member again, and a full transfer
  // of it follows, which sends its own members again.
  std::map<std::string, std::set<Identity>> sentAnew_;
  // Since the last quiet point: the acceptors that published again, each with its initiator.
  std::set<std::pair<std::string, std::string>> republished_;
  // The entities that a host changed otherwise than by filling one key.
  std::map<std::string, std::set<Identity>> touchedOtherwise_;
  std::vector<Fill> fills_;
  // Since the last quiet point: the references that each host's changes began, by the identities
  // of the owner and of what it refers to.
  std::map<std::string, std::set<std::pair<Identity, Identity>>> referencesBegun_;
  // Since the last quiet point: the fills that bytes which the peer had written by then, and which
  // were not scanned, may take away.
  struct Unscanned {
    Connection const* connection;
    std::size_t writer;
    Connection::Unscanned at;
    Fact fact;
    std::string host;
  };
  std::vector<Unscanned> unscanned_;
  // What died during each host's change, until its outermost change ends.
  std::map<Host const*, std::set<void const*>> diedWhileChanging_;
  // Since the last quiet point: what each host, by name, last did to a key, numbered in the order
  // of all that the hosts did.
  struct Action {
    Key key;  // As the host left it.
    bool fills;
    unsigned number;
    Identity holder = 0;  // Of the member or referent that it filled the key with.
  };
  std::map<Fact, std::map<std::string, Action>> actions_;
  unsigned actionCount_ = 0;
  bool hasConnected_ = false;  // Since the last quiet point: adopt and first transfers cross too.
  // The calls into links, innermost last, with how many changes each host was making as each
  // began: a reactor may make a call, as when it closes the link.
  std::vector<std::map<Host const*, std::size_t>> linkWork_;
  Host const* closing_ = nullptr;
  // While a host's link closes, what is below the copies that it may let go of, by identity. What
  // the host names there dies with such a copy, as one that its host let go of: the link does not
  // keep what its host's trees do not hold.
  std::set<Identity> belowCopies_;
  // The identities whose named entity a link let go of, to be judged once it is done.
  std::vector<Identity> deaths_;
  // The identities that the link changed in this call while nothing that a host keeps led to them.
  // With the host whose link changed them, and the keys that a host filled in them since.
  struct Adrift {
    Host const* host;
    Keys refilled;
  };
  std::map<Identity, Adrift> adrift_;
  // As the outermost call into a link began: each host's copies from earlier links that awaited
  // adoption. And what a host filled in such a copy during the call, after it left its tree.
  std::map<Host const*, std::set<Entity const*>> awaiting_;
  struct TakenApart {
    Host const* host;
    Entity const* copy;  // Not held: the oracle must not keep what the host let go of.
    Fact fact;
  };
  std::vector<TakenApart> takenApart_;
  // What the peers reached as they settled, for the deaths of this call into a link.
  std::vector<std::set<Identity>> settlements_;
};

}  // namespace Simulation
