#include "kox/entity/dir.h"

#include "kox/core/strep.h"

namespace Kox {

Ptr<Dir> Dir::root() {
  static Dir* const root = [] {
    auto const dir = make<Dir>(Name());
    dir->isNondestructingIs(true);
    return dir.ptr();
  }();
  return root;
}

Dir::~Dir() {
  beginTeardown();
  while (!entry_.empty()) entryDel(entry_.first()->fwkKey());
}

String8 Dir::attributeString(AttributeId id) const {
  return id == Attr::entry ? "entry" : Entity::attributeString(id);
}

Ptr<Dir::Entry> Dir::entryIs(Ptr<Entity> const& entity) {
  if (!entity) throwRangeException("cannot mount null");
  if (Entry* const existing = entry_[entity->name()]) {
    if (existing->entity() == entity) return existing;
    throwNameInUseException("another entity is mounted as " + valueToStrep(entity->name()));
  }
  Ptr<Entity> top = this;
  while (top->parent()) top = top->parent();
  if (entity->parent() || entity == top || entity == root()) {
    throwRangeException("only the top of another tree can be mounted");
  }

  auto entry = make<Entry>(entity);
  entry_.newMember(entry);
  entity->parentAttrIdIs(Attr::entry);
  entity->parentIs(this);
  return entry;
}

Ptr<Entity> Dir::entryDel(Name const& name) {
  Ptr<Entry> const entry = entry_.deleteMember(name);
  if (!entry) return nullptr;
  entry->entity()->parentIs(nullptr);
  return entry->entity();
}

}  // namespace Kox
