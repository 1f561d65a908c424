// What Kox needs to know in order to replicate each entity type, read from its attribute table.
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

  void clear(Entity& entity) const override {
    forEachAttributeWithInherited<T>([&]<class Row>(Row) {
      if constexpr (Row::isCollection) {
        typename Row::Map::IteratorConst it(&(typed(entity).*Row::map)());
        for (; it; it.advance()) (typed(entity).*Row::del)(it.key());
      } else if constexpr (Row::kind == Kind::reference) {
        (typed(entity).*Row::set)(nullptr);
      }
    });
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
