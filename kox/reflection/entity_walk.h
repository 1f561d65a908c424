#pragma once

#include "kox/core/cxx20.h"

#include "kox/collections/link_queue.h"
#include "kox/reflection/generic_if_entity.h"

namespace Kox {

// Picks entities out of a tree. A derived class says which, in `doFilter`.
//
// A walk meets the root and everything under it once, each parent before its members. It follows
// owned collections and the entries of a Dir, never references, and descends whatever the verdict.
class EntityWalk : public PtrInterface {
 public:
  class GenericIf_;
  using MatchQueue = LinkQueue<Entity>;
  using KoxMatch = MatchQueue::Node;

  struct Attr {
    static constexpr AttributeId root = 258, match = 259;
  };

  // The verdicts of `doFilter`.
  static constexpr unsigned noMatch = 0, isMatch = 2;

  static KoxType* _fwkType();
  KoxType* fwkType() const override { return _fwkType(); }

  // Writes the verdict on an entity, and answers it too.
  virtual unsigned doFilter(Ptr<Entity> const& entity, unsigned* verdict) = 0;

  Ptr<Entity> root() const { return root_; }
  // Walks that tree now, also when it is the root already; its matches replace those in the queue.
  // An entity whose type is not registered raises TypeException, and the walk stays as it was.
  virtual void rootIs(Ptr<Entity> const& root);

  // The queue holds its matches.
  MatchQueue const& matchQueue() const { return match_; }
  virtual void matchEnq(Ptr<Entity> const& entity) { match_.enq(entity); }
  // The matches in turn, then null.
  virtual Ptr<Entity> matchDeq() { return match_.deq(); }

 private:
  Ptr<Entity> root_;
  MatchQueue match_;
};

// The base of the interfaces of walks of class Walk. `Self` is the one that derives from it.
template <class Walk, class Self>
class WalkHolder : public GenericIfPtrInterface {
 public:
  using GenericIf::clone;

  WalkHolder(Walk* walk, bool isConst) : GenericIfPtrInterface(isConst), walk_(walk) {
    Notifiee::isRegisteredNotifieeIs(true);
  }

  KoxType* type() const override { return Walk::_fwkType(); }
  Ptr<GenericIf> clone() override { return make<Self>(obj(), isConst()); }
  Walk const* obj() const override { return walk_.ptr(); }
  Walk* obj() override { return walk_.ptr(); }
  virtual void objIs(Walk* walk) { walk_ = walk; }

 private:
  Ptr<Walk> walk_;
};

// Setting `root` runs the walk, and `match` is a collection that can only be read.
class EntityWalk::GenericIf_ final : public WalkHolder<EntityWalk, GenericIf_> {
 public:
  using WalkHolder::WalkHolder;

  Ptr<GenericIf> attributeOp(AttributeOp const& op, Ptr<GenericIf const> const& index,
                             Ptr<GenericIf> const& value) override;
  AttributeIteratorConst attributeIteratorConst(AttributeId) const override;
  AttributeIteratorConst attributeIteratorKeyConst(AttributeId,
                                                   Ptr<GenericIf const> const& key) const override;
};

}  // namespace Kox
