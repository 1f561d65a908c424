#include "kox/reflection/entity_walk.h"

#include <algorithm>
#include <vector>

#include "kox/entity/dir.h"
#include "kox/reflection/attribute_request.h"

namespace Kox {
namespace {

constexpr char const* matchKeyName = "kox_index";

// Hands out the entities of a tree. Its memory grows with the depth, and its stack not at all.
class Traversal {
 public:
  explicit Traversal(Ptr<Entity> const& root) {
    if (root) tops_.push_back(root);
  }

  // Null after the last.
  Ptr<Entity> next() {
    Ptr<GenericIf> const found = take();
    auto entity = valueOf<Ptr<Entity>>(found.ptr());
    if (entity) descend(*found, *entity);
    return entity;
  }

 private:
  Ptr<GenericIf> take() {
    while (!open_.empty() && !open_.back()) open_.pop_back();
    Ptr<GenericIf> found;
    if (!open_.empty()) {
      found = open_.back().ptr();
      open_.back().advance();
    } else if (!tops_.empty()) {
      found = genericValue(tops_.back(), true);
      tops_.pop_back();
    }
    return found;
  }

  void descend(GenericIf const& interface, Entity const& entity) {
    KoxType const* const type = interface.type();
    if (!type->isRegistered()) {
      throw TypeException("cannot walk " + type->qualifiedName() + ": it is not registered");
    }
    auto const first = static_cast<std::ptrdiff_t>(open_.size());
    for (auto it = type->attributeIteratorConst(); it; it.advance()) {
      if (!it.ptr()->is(KoxAttr::owning)) continue;
      auto members = interface.attributeIteratorConst(it.ptr()->attributeId());
      if (members) open_.push_back(std::move(members));
    }
    std::reverse(open_.begin() + first, open_.end());

    if (auto const* const dir = dynamic_cast<Dir const*>(&entity)) {
      for (auto it = dir->entryIteratorConst(); it; it.advance()) {
        tops_.push_back(it.ptr()->entity());
      }
    }
  }

  std::vector<GenericIf::AttributeIteratorConst> open_;  // The innermost collection last.
  std::vector<Ptr<Entity>> tops_;                        // Trees that have yet to be entered.
};

}  // namespace

void EntityWalk::rootIs(Ptr<Entity> const& root) {
  Ptr<EntityWalk> const self(this);  // What is released here may hold the last other reference.
  Ptr<Entity> top = root;
  std::vector<Ptr<Entity>> matches;
  for (Traversal traversal(top); Ptr<Entity> const entity = traversal.next();) {
    unsigned verdict = noMatch;
    doFilter(entity, &verdict);
    if (verdict == isMatch) matches.push_back(entity);
  }
  root_.swap(top);
  match_.deleteAll();
  for (Ptr<Entity> const& entity : matches) matchEnq(entity);
}

Ptr<GenericIf> EntityWalk::GenericIf_::attributeOp(AttributeOp const& op,
                                                   Ptr<GenericIf const> const& index,
                                                   Ptr<GenericIf> const& value) {
  AttributeRequest const request(*this, op, index, value);
  EntityWalk& walk = required(obj());
  MatchQueue const& queue = walk.matchQueue();
  switch (op.attributeId()) {
    case Attr::root:
      return request.readWrite(
          "root", [&] { return walk.root(); }, [&](Ptr<Entity> const& root) { walk.rootIs(root); });
    case Attr::match:
      return request.readCollection<unsigned>(
          "match", matchKeyName, AttributeRequest::readingCollection, queue,
          [&](unsigned key) { return queue.hasKey(key); },
          [&](unsigned key) {
            auto const it = queue.find(key);
            return Ptr<Entity>(it ? it.ptr() : nullptr);
          });
    default:
      return GenericIf::attributeOp(op, index, value);
  }
}

GenericIf::AttributeIteratorConst EntityWalk::GenericIf_::attributeIteratorConst(
    AttributeId id) const {
  EntityWalk const& walk = required(obj());
  if (id != Attr::match) return GenericIf::attributeIteratorConst(id);
  return {this, id, cursorOver(walk, MatchQueue::IteratorConst(&walk.matchQueue()))};
}

GenericIf::AttributeIteratorConst EntityWalk::GenericIf_::attributeIteratorKeyConst(
    AttributeId id, Ptr<GenericIf const> const& key) const {
  EntityWalk const& walk = required(obj());
  if (id != Attr::match) return GenericIf::attributeIteratorKeyConst(id, key);
  auto const wanted = valueOf<unsigned>(key.ptr(), matchKeyName);
  return {this, id, cursorOver(walk, walk.matchQueue().find(wanted))};
}

}  // namespace Kox
