// What Kox needs to know in order to replicate each entity type, read from its attribute table.
#include <functional>
#include <utility>
#include <vector>

#include "kox/attrlog/attr_log_type.h"
#include "zorva/attrlog/outbound.h"
#include "zorva/attrlog/stream_adapters.h"

namespace Zorva {
namespace {

using Kox::Entity;
using Kox::Ptr;
using Kox::NboAttrLog::Out;

// Visits the rows of T's base type, and then its own.
template <class T, class Visit>
void forEachAttributeWithInherited(Visit const& visit) {
  if constexpr (isDerived<T>) forEachAttributeWithInherited<typename TypeInfo<T>::Base>(visit);
  forEachAttribute<T>(visit);
}

template <class Row, class T>
void appendCollection(T const& entity, Kox::Entities& all) {
  for (typename Row::Map::IteratorConst it(&(entity.*Row::map)()); it; it.advance()) {
    all.emplace_back(it.ptr());
  }
}

// The keys of a collection, each with its member or its entry's value.
template <class Row, class T>
std::vector<std::pair<typename Row::Key, typename Row::Value>> heldIn(T& entity) {
  std::vector<std::pair<typename Row::Key, typename Row::Value>> held;
  for (typename Row::Map::IteratorConst it(&(entity.*Row::map)()); it; it.advance()) {
    held.emplace_back(it.key(), (entity.*Row::get)(it.key()));
  }
  return held;
}

template <class Row, class T>
void announceChild(Ptr<Kox::PtrInterface> const& child, Ptr<Out> const& out) {
  auto const member = Kox::dynamicCast<typename Row::Member>(child);
  auto const owner = member ? Kox::dynamicCast<T>(member->parent()) : nullptr;
  auto const adapter = owner ? adapterOfMember(*owner, out) : nullptr;
  if (!adapter) return;
  Kox::FlagSet const flags = adapter->kox_bitSet().value() & Kox::FlagSet::notificationBitMask() &
                             ~Kox::Flag::neverInherited;
  announceMember<Row::id, T>(*adapter, flags, member, Adapter::createdForMember,
                             adapter->msgChannel());
}

template <class T>
class AttrLogTypeOf final : public Kox::AttrLogType {
 public:
  Ptr<Entity> newEntity(Kox::NboAttrLog::In& in) const override {
    if constexpr (isNamed<T>) {
      return Kox::make<T>(in.nextString());
    } else {
      unsigned const id = in.nextU32();
      return Kox::make<T>(id, in.nextEntity<Test>());
    }
  }

  bool isBuiltFromNameAlone() const override { return isNamed<T>; }

  bool childAttrLogIs(Kox::Name const& collection, Ptr<Kox::PtrInterface> const& child,
                      Ptr<Out> const& out) const override {
    return anyAttribute<T>([&]<class Row>(Row row) {
      if (Row::kind != Kind::owned || collection.view() != row.name) return false;
      if constexpr (Row::kind == Kind::owned) announceChild<Row, T>(child, out);
      return true;
    });
  }

  Ptr<Adapter> newAdapter(Kox::FlagSet flags, Entity& entity, unsigned creationWord,
                          Ptr<Out> const& out, Kox::PtrInterface* channel) const override {
    return Kox::make<typename T::KoxNboAttrLogSa>(flags, &typed(entity), creationWord, out,
                                                  channel);
  }

  bool isItsAdapter(Adapter const& adapter) const override {
    return dynamic_cast<typename T::KoxNboAttrLogSa const*>(&adapter) != nullptr;
  }

  void appendMembers(Entity const& entity, Kox::Entities& all) const override {
    forEachAttributeWithInherited<T>([&]<class Row>(Row) {
      if constexpr (Row::kind == Kind::owned) appendCollection<Row>(typed(entity), all);
    });
  }

  void appendReferences(Entity const& entity, Kox::Entities& all) const override {
    forEachAttributeWithInherited<T>([&]<class Row>(Row) {
      if constexpr (isPtr<typename Row::Value>) {
        if constexpr (Row::kind == Kind::entries) {
          appendCollection<Row>(typed(entity), all);
        } else if constexpr (Row::kind == Kind::reference || Row::kind == Kind::argument) {
          if (auto target = (typed(entity).*Row::get)()) all.emplace_back(std::move(target));
        }
      }
    });
  }

  void memberDel(Entity& owner, Entity const& member) const override {
    forEachAttributeWithInherited<T>([&]<class Row>(Row) {
      if constexpr (Row::kind == Kind::owned) {
        if (member.parentAttrId() != Row::id) return;
        (typed(owner).*Row::del)(static_cast<typename Row::Member const&>(member).fwkKey());
      }
    });
  }

  bool isUnknownToPeer(Adapter const& owners, Entity const& member) const override {
    bool unknown = false;
    forEachAttributeWithInherited<T>([&]<class Row>(Row) {
      if constexpr (Row::kind == Kind::owned) {
        if (member.parentAttrId() != Row::id) return;
        auto const& key = static_cast<typename Row::Member const&>(member).fwkKey();
        unknown = crossesOwn<Row>(static_cast<StreamAdapterOf<T> const&>(owners), key);
      }
    });
    return unknown;
  }

  // The reactors of a removal may lead the host anew to the entity, and have it fill the entity
  // again. What the host puts in stays: only what the entity held as this began is taken out.
  void clear(Entity& entity) const override {
    T& owner = typed(entity);
    std::vector<std::function<void()>> removals;
    forEachAttributeWithInherited<T>([&]<class Row>(Row) {
      if constexpr (Row::isCollection) {
        removals.emplace_back([&owner, held = heldIn<Row>(owner)]() mutable {
          for (auto& [key, value] : held) {
            bool const isUnchanged = (owner.*Row::get)(key) == value;
            value = {};  // So that a member dies where its removal leaves it.
            if (isUnchanged) (owner.*Row::del)(key);
          }
        });
      } else if constexpr (Row::kind == Kind::reference) {
        removals.emplace_back([&owner, held = (owner.*Row::get)()]() mutable {
          bool const isUnchanged = (owner.*Row::get)() == held;
          held = nullptr;
          if (isUnchanged) (owner.*Row::set)(nullptr);
        });
      }
    });
    for (auto const& removal : removals) removal();
  }

 private:
  static T& typed(Entity& entity) { return static_cast<T&>(entity); }
  static T const& typed(Entity const& entity) { return static_cast<T const&>(entity); }
};

template <class T>
constexpr AttrLogTypeOf<T> attrLogType{};

}  // namespace

Kox::AttrLogType const& Config::_attrLogType() { return attrLogType<Config>; }
Kox::AttrLogType const& Dir::_attrLogType() { return attrLogType<Dir>; }
Kox::AttrLogType const& Test::_attrLogType() { return attrLogType<Test>; }
Kox::AttrLogType const& Script::_attrLogType() { return attrLogType<Script>; }
Kox::AttrLogType const& Suite::_attrLogType() { return attrLogType<Suite>; }
Kox::AttrLogType const& Suite::Node::_attrLogType() { return attrLogType<Suite::Node>; }
Kox::AttrLogType const& Test::Run::_attrLogType() { return attrLogType<Test::Run>; }
Kox::AttrLogType const& Script::Run::_attrLogType() { return attrLogType<Script::Run>; }
Kox::AttrLogType const& Suite::Run::_attrLogType() { return attrLogType<Suite::Run>; }

}  // namespace Zorva
