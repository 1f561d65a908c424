#pragma once

#include <vector>

#include "kox/attrlog/stream_adapter.h"

namespace Kox {

using Entities = std::vector<Ptr<Entity>>;

// What replication needs to know about one entity type. Every entity passed in is of that type.
class AttrLogType {
 public:
  using Adapter = Entity::KoxNboAttrLogSa;

  // Builds an entity from the constructor arguments of a creation message.
  virtual Ptr<Entity> newEntity(NboAttrLog::In&) const = 0;
  virtual bool isBuiltFromNameAlone() const = 0;
  // Announces a member of the owned collection with that name; false when there is no such one.
  virtual bool childAttrLogIs(Name const& collection, Ptr<PtrInterface> const& child,
                              Ptr<NboAttrLog::Out> const&) const = 0;

  virtual Ptr<Adapter> newAdapter(FlagSet, Entity&, unsigned creationWord,
                                  Ptr<NboAttrLog::Out> const&, PtrInterface* channel) const = 0;
  virtual bool isItsAdapter(Adapter const&) const = 0;

  // Between them, these two append one element for every count that the entity holds on another.
  virtual void appendMembers(Entity const&, Entities&) const = 0;
  virtual void appendReferences(Entity const&, Entities&) const = 0;

  virtual void memberDel(Entity& owner, Entity const& member) const = 0;
  // At the initiator: whether the acceptor had yet to take this end's latest change of the key
  // that holds the member, when it wrote what arrived last. Asked while the owner is still bound.
  virtual bool isUnknownToPeer(Adapter const& owners, Entity const& member) const = 0;
  // Empties the collections and clears the references that can be set, with notifications. Only
  // what they held as it began goes: what reactors put in meanwhile stays.
  virtual void clear(Entity&) const = 0;

 protected:
  ~AttrLogType() = default;
};

}  // namespace Kox
