#pragma once

#include <map>
#include <unordered_map>
#include <vector>

#include "kox/attrlog/anatomy.h"

namespace Kox::NboAttrLog {

// Decides how long a log keeps entities alive, and takes apart those that nobody else could.
//
// An entity's life is decided at the end that named it. The other end keeps its copy until it is
// told to release it.
class Custody {
 public:
  using Adapter = Entity::KoxNboAttrLogSa;

  explicit Custody(Demuxer& demuxer) : demuxer_(demuxer) {}

  // Keeps a root of this end's. A second root of the same name raises NameInUseException.
  void publishedIs(Entity& root);
  void publishedDel(Entity const& root) { published_.erase(root.name()); }
  bool isPublished(Entity const&) const;
  // The read-only flags that the published roots have now.
  FlagSet protection() const;

  // The roots that the peer has published. A second one of the same name is refused.
  void replicaIs(Entity& root);
  Ptr<Entity> replica(Name const&) const;
  bool isReplica(Entity const& entity) const { return replica(entity.name()) == &entity; }

  // Keeps an older replica until the peer publishes a root of its name and type.
  void adopt(Entity& root);
  // The adopted root that stands in for `fresh`; `fresh` itself when there is none.
  Ptr<Entity> standInFor(Ptr<Entity> const& fresh);
  // The root of that name has arrived in a form that an adopted one cannot stand in for.
  void abandonCandidate(Name const&);
  // Whether the entity is an adopted root or member that the peer has yet to announce or sweep.
  bool awaits(Entity const&) const;
  // Whether this end has announced the entity under an identifier of its own.
  bool isNamedHere(Entity&) const;
  void noteBound(Entity const& entity) { adopted_.erase(&entity); }

  // A change by the peer has removed a member, which this end had announced as its own or not, or
  // dropped a reference. Either may be null.
  void memberRemoved(Ptr<Entity> const&, bool wasNamedHere);
  void referenceDropped(Ptr<Entity> const&);
  // The peer has sent all it owed. What it dropped and did not refer to again may now die, unless
  // the peer has yet to read a request of this end's to announce or send again: the answer may
  // refer to it, and it waits for a later settlement. Adopted members that left their trees here
  // are kept no longer.
  void settle(bool hasReadEveryRequest);
  // This end has sent all it owed. Adopted members that its host took out are kept no longer
  // either: a peer that this end has named nothing to sends no settlement.
  void settledHere() { leaveOutDeparted(); }

  // The entity has died at the peer, which named it: does here what that death did there. Where
  // this end has sent a reference to the copy, that reference may have crossed the death, and the
  // copy keeps what it holds but the members that the death took out there: it is this end's own,
  // and so is what it refers to. While changes of this end's wait to be sent, one of them may yet
  // refer to it, and the copy keeps its values until then.
  void release(Adapter&);
  // This end has sent all it owed: a copy released meanwhile that no change named anew goes as the
  // death did there, and so does what it alone kept from going as only cycles would keep it.
  void ownChangesSent();

  // Notes a copy that has lost its identifier, so that no release will come to break its cycles.
  void strayIs(Entity const&);
  // Takes apart the copies from earlier links that the peer's changes have left unreachable. Lets
  // go of adopted members that the host took out, which no settlement may ever come for when this
  // end has named nothing: at most once per byte that arrived for each member that waits, so that
  // an adoption that arrives in small pieces costs no more than its bytes.
  void reviewStrays(std::size_t bytesArrived);

  // Hands over what is kept. The peer's roots stay until they are asked for.
  Entities surrender();
  Entities surrenderReplicas();

 private:
  using Roots = std::map<Name, Ptr<Entity>>;

  struct Adopted {
    Ptr<Entity> entity;
    std::size_t order;
  };
  // Knows an entity for as long as that lives, and does not keep it alive.
  struct Stray : PtrInterface::Notifiee {
    explicit Stray(Entity const& entity) {
      isWeakReferenceIs(true);
      notifierIs(&entity);
    }
  };

  void takeOut(Entity&);
  // The members that this end named and added to the copy, which the peer had yet to take as it
  // released the copy: its death did not take them out there.
  Entities addedUnknownToPeer(Adapter&) const;
  void keepAsOwn(Entity&, Entities const& unknownToPeer);
  void takeApartReleased(Entity&);
  void dropReferencesOf(Entity&);
  void empty(Entity&);
  // Whether the nearest owner above the adopted member that is announced here is one that the peer
  // named: that owner's pass will announce or sweep the member, and its release will take the
  // member apart. Under one that this end names, the peer will announce nothing.
  bool isUnderPeersOwner(Entity const& member) const;
  void leaveOutDeparted();
  void gatherStrays(Entities const& tree);
  Entities livingStrays();
  void reviewStraysIfNeeded();
  EntityTest isInUse() const;

  Demuxer& demuxer_;
  Roots published_;
  Roots replicas_;
  Roots candidates_;
  // The members of adopted trees that have no identifier yet.
  std::unordered_map<Entity const*, Adopted> adopted_;
  std::size_t adoptions_ = 0;
  std::size_t bytesSinceDepartures_ = 0;  // Arrived since the last look for departed members.
  // Copies that an adopted tree referred to. An earlier link made them, and no release will come.
  std::vector<Ptr<Stray>> strays_;
  bool straysNeedReview_ = false;
  // Entities of this end that the peer has dropped. A flow sends changes out of order, so a
  // reference that the peer took first may still be on its way.
  std::vector<EntityId> lingering_;
  // Copies that the peer released while this end still had changes to send.
  Entities releasedWhileOwing_;
};

}  // namespace Kox::NboAttrLog
