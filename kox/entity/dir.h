#pragma once

#include "kox/core/cxx20.h"

#include "kox/collections/hash_map.h"
#include "kox/entity/entity.h"

namespace Kox {

// A place to mount trees of entities by name. It holds each one, and is its parent. The entities
// under the root have paths that read back.
class Dir : public Entity {
 public:
  // What a directory knows about one mounted entity.
  class Entry : public PtrInterface {
   public:
    explicit Entry(Ptr<Entity> const& entity) : name_(entity->name()), entity_(entity) {}

    Name const& fwkKey() const { return name_; }
    Ptr<Entity> entity() const { return entity_; }
    // How far the entity's replication has come, for the host to read. It starts at 0.
    unsigned mode() const { return mode_; }
    void modeIs(unsigned mode) { mode_ = mode; }

   private:
    template <class, class, class>
    friend class HashMap;

    Name const name_;
    Ptr<Entity> const entity_;
    unsigned mode_ = 0;
    Ptr<Entry> fwkHmNext_;
  };
  using EntryMap = HashMap<Entry, Name, Entry>;

  struct Attr {
    static constexpr AttributeId entry = 258;
  };

  // The process's root directory, which is never destroyed.
  static Ptr<Dir> root();

  explicit Dir(Name name) : Entity(std::move(name)) {}
  ~Dir() override;

  String8 attributeString(AttributeId) const override;

  // The entry with that name, or null.
  Ptr<Entry> entry(Name const& name) const { return entry_[name]; }
  EntryMap::IteratorConst entryIteratorConst() const { return EntryMap::IteratorConst(&entry_); }
  // Mounts an entity under its name, unless it is there already. Raises NameInUseException when
  // the name is taken, and RangeException for null, for an entity that has a parent, for the root
  // and for a directory that would then hold itself.
  Ptr<Entry> entryIs(Ptr<Entity> const& entity);
  // Unmounts the entity with that name and hands it over, without a parent; null if absent.
  Ptr<Entity> entryDel(Name const& name);

 private:
  EntryMap entry_;
};

}  // namespace Kox
