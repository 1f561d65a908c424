#pragma once

#include <cstdint>

#include "kox/attrlog/stream_adapter.h"
#include "zorva/attrlog/flow_out_of.h"
#include "zorva/model/reactor_adapter.h"

namespace Zorva {

template <class T>
using AdapterPtr = Kox::Ptr<typename T::KoxNboAttrLogSa>;

// The reactor through which a stream adapter watches its entity.
template <class T>
class StreamReactor : public ReactorAdapter<T, typename T::KoxNboAttrLogSa> {
 public:
  using Owner = typename T::KoxNboAttrLogSa;

  StreamReactor(Kox::Ptr<T> const& entity, Kox::Ptr<Owner> const& owner)
      : ReactorAdapter<T, Owner>(entity, owner) {}

  static Kox::Ptr<StreamReactor> KoxNboAttrLogSaAdapter_Is(Kox::Ptr<T> const& entity,
                                                           Kox::Ptr<Owner> const& owner) {
    return Kox::make<StreamReactor>(entity, owner);
  }
};

// The stream adapter of entity type T, on top of its base type's. It handles the rows of T's own
// table and passes every other attribute down. T::KoxNboAttrLogSa adds only the names:
//
//   onX(), onX(key)              sends the attribute or key as it stands now, or marks it dirty.
//   koxHandleXSerialize()        the same for a text. Answers whether nothing more is owed.
//   koxHandleXSerializeSing(...) the same for a key and the member or value given.
//   koxHandleXSerializeColl()    goes on with all that is owed of a collection. Answers whether
//                                that is finished.
//   xNboAttrLogAdapterIs(...)    finds or makes a member's adapter, and announces the member. It
//                                always writes to the owner's log. With no log, no entity or no
//                                member it raises Kox::RangeException.
//   xNboAttrLogAdapter(member)   null: an owner keeps no table of its members' adapters. Ask the
//                                member's `koxNboAttrLogSa`.
//   xNboAttrLogAdapterDel(...)   takes a member's adapter off the owner's log, and answers it.
template <class T>
class StreamAdapterOf : public TypeInfo<T>::Base::KoxNboAttrLogSa {
  using BaseAdapter = typename TypeInfo<T>::Base::KoxNboAttrLogSa;

 public:
  using KoxNboAttrLogSaAdapter_ = StreamReactor<T>;
  using Out = Kox::NboAttrLog::Out;
  using In = Kox::NboAttrLog::In;

  void hasNotificationActiveIs(bool active) override;
  ~StreamAdapterOf() override;
  // With anything but a T, the adapter has no entity, and writes and applies nothing.
  void notifierIs(Kox::Ptr<Kox::PtrInterface const> const&) override;
  Kox::AttributeId handleAttrFlowOut(Kox::AttributeId from) override;
  void freeResyncState(Kox::Ptr<Kox::NboAttrLog::FlowOut> const&) override;
  void koxInstantiateSerialize() override;
  void doSerializeOrphan() override;
  void handleAttrDeserialization(Kox::AttributeId, Kox::StreamAdapter::DeserializationOptions,
                                 std::uint32_t size, Kox::Ptr<In> const& stream) override;
  void handleAttrTransaction(Kox::AttributeId, Kox::StreamAdapter::AttrTransactionType,
                             std::uint32_t) override;
  Kox::Ptr<Kox::NboAttrLog::FlowOut> flowOutIs(Kox::Ptr<Out> const&, Kox::ConnectDesc const&,
                                               bool dirtyKeysOnly,
                                               Kox::AttributeId resumeId) override;
  void doNotification(Kox::AttributeId, void* key) override;
  void syncModeIs(Kox::StreamAdapter::SyncMode) override;
  void koxDoZombieReactors(bool zombie) override;

  // The entity, or null.
  T* entity() const { return static_cast<T*>(this->koxNotifierEntity()); }
  Kox::Ptr<T> notifier() const { return entity(); }
  // T's part of the flow, or null.
  FlowOutOf<T>* ownFlow() const {
    return static_cast<FlowOutOf<T>*>(Kox::Entity::KoxNboAttrLogSa::flowOut());
  }
  // Only the reactor of the most derived type is ever on the entity's list.
  KoxNboAttrLogSaAdapter_& ownReactor() const { return *reactor_; }

 protected:
  StreamAdapterOf(Kox::FlagSet, Kox::Ptr<T> const&, unsigned creationWord, Kox::Ptr<Out> const&,
                  Kox::PtrInterface* channel);

  // The last step of T::KoxNboAttrLogSa's constructor, when there is an owner for the reactor.
  void attach(Kox::Ptr<T> const&);

 private:
  void silenceBaseReactor();
  void reconcileCollections();

  Kox::Ptr<KoxNboAttrLogSaAdapter_> reactor_;
};

}  // namespace Zorva
