// The bodies of StreamAdapterOf, for the source files that instantiate it.
#pragma once

#include "zorva/attrlog/inbound.h"
#include "zorva/attrlog/outbound.h"
#include "zorva/attrlog/stream_adapter_of.h"

namespace Zorva {

template <class T>
StreamAdapterOf<T>::StreamAdapterOf(Kox::FlagSet flags, Kox::Ptr<T> const& entity,
                                    unsigned creationWord, Kox::Ptr<Out> const& out,
                                    Kox::PtrInterface* channel)
    : BaseAdapter(flags, entity, creationWord, out, channel) {}

template <class T>
void StreamAdapterOf<T>::attach(Kox::Ptr<T> const& entity) {
  reactor_ = KoxNboAttrLogSaAdapter_::KoxNboAttrLogSaAdapter_Is(
      entity, static_cast<typename T::KoxNboAttrLogSa*>(this));
  silenceBaseReactor();
  reconcileCollections();
}

template <class T>
StreamAdapterOf<T>::~StreamAdapterOf() {
  // The reactor was given a raw pointer to this adapter, so it is detached before the adapter
  // goes. It is null if attach threw before setting it, as this destructor still runs then.
  if (reactor_) reactor_->detach();
}

template <class T>
void StreamAdapterOf<T>::silenceBaseReactor() {
  // Where T is derived, takes the base adapter's own reactor off the notifications and leaves them
  // to reactor_. For other types it does nothing.
  if constexpr (isDerived<T>) BaseAdapter::ownReactor().isRegisteredNotifieeIs(false);
}

template <class T>
void StreamAdapterOf<T>::notifierIs(Kox::Ptr<Kox::PtrInterface const> const& notifier) {
  auto const entity = Kox::dynamicCast<T const>(notifier);
  reactor_->notifierIs(entity);
  silenceBaseReactor();
  this->servedNotifierIs(notifier, static_cast<bool>(entity));
}

template <class T>
void StreamAdapterOf<T>::hasNotificationActiveIs(bool active) {
  if (active == this->hasNotificationActive()) return;
  BaseAdapter::hasNotificationActiveIs(active);
  if (reactor_) reactor_->hasNotificationActiveIs(active);
}

template <class T>
void StreamAdapterOf<T>::koxDoZombieReactors(bool zombie) {
  if (zombie == this->koxMarkedForDeletion()) return;
  reactor_->koxDoZombieReactors(zombie);
  this->koxMarkedForDeletionIs(zombie);
}

template <class T>
Kox::Ptr<Kox::NboAttrLog::FlowOut> StreamAdapterOf<T>::flowOutIs(
    Kox::Ptr<Out> const& out, Kox::ConnectDesc const& description, bool dirtyKeysOnly,
    Kox::AttributeId resumeId) {
  return Kox::make<typename T::KoxNboAttrLogSa::FlowOut>(out, this, description, dirtyKeysOnly,
                                                         resumeId);
}

// Answers the number at which the next pass goes on, or 0 when there is no more to do or no flow.
// Say T's steps start at 40: from 12, the base runs first, and once it answers 0, `from` becomes
// 40. A higher number has to be that of a step, as runSteps answers 0 for one it does not find.
template <class T>
Kox::AttributeId StreamAdapterOf<T>::handleAttrFlowOut(Kox::AttributeId from) {
  static constexpr auto steps = resumeSteps<T>();
  Adapter::HandlingScheduledFlowOutAnchor const anchor(*this);
  Kox::Ptr<FlowOutOf<T>> const flow = ownFlow();
  if (!flow) return 0;
  // An interruption left over from the last pass would make runSteps stop after its first step, so
  // it is cleared before any step runs.
  beginResume(*this, *flow);

  if (from < steps.front().id) {
    if (Kox::AttributeId const next = BaseAdapter::handleAttrFlowOut(from)) return next;
    from = steps.front().id;
    if (!this->continueFlowOut()) return from;
  }
  return runSteps(*this, *flow, steps, from);
}

template <class T>
void StreamAdapterOf<T>::freeResyncState(Kox::Ptr<Kox::NboAttrLog::FlowOut> const& flow) {
  if (!flow) return;
  BaseAdapter::freeResyncState(flow);
  withAttribute<T>(flow->attrId(), [&](auto row) {
    if (row.isCollection) flow->bookmarkDel();
    // Without a saved place, the next sendChunks of a resume starts again with the text's first
    // chunk.
    if (row.kind == Kind::text) flow->koxFlowOutValueDeq();
  });
}

template <class T>
void StreamAdapterOf<T>::koxInstantiateSerialize() {
  BaseAdapter::koxInstantiateSerialize();
  forEachAttribute<T>([&]<class Row>(Row) {
    if constexpr (Row::kind == Kind::owned) sendCollection<Row::id>(*this);
  });
}

template <class T>
void StreamAdapterOf<T>::doSerializeOrphan() {
  sendCreation(*this);
}

template <class T>
void StreamAdapterOf<T>::doNotification(Kox::AttributeId id, void* key) {
  BaseAdapter::doNotification(id, key);
  forEachAttribute<T>([&]<class Row>(Row) {
    if constexpr (Row::isCollection) {
      // A removal comes with the negated number, so for a collection numbered 7 both 7 and -7
      // reach the callback. A null key names no entry, and nothing runs.
      if ((id == Row::id || id == -Row::id) && key) {
        runCallback<Row>(*this, *static_cast<typename Row::Key const*>(key));
      }
    } else if constexpr (Row::changes) {
      if (id == Row::id) runCallback<Row>(*this);
    }
  });
}

template <class T>
void StreamAdapterOf<T>::handleAttrDeserialization(
    Kox::AttributeId id, Kox::StreamAdapter::DeserializationOptions options, std::uint32_t size,
    Kox::Ptr<In> const& stream) {
  Inbound message(*this, id, size, stream);
  if (!message) return;
  // Comes before takeAttribute because it can replace the message's id by one from inside the
  // envelope. From here on message.id() counts, not the parameter.
  if constexpr (ownsMembers<T>) message.openEnvelope(acceptsInEnvelope<T>);
  if (takeAttribute<T>(*this, message)) return;
  if (message.id() == Kox::NboAttrLog::Message::syncMode) return message.takeSyncMode();
  this->doBaseKoxNboAttrLogSaMsg(message.id(), options, size, stream);
}

template <class T>
void StreamAdapterOf<T>::handleAttrTransaction(Kox::AttributeId id,
                                               Kox::StreamAdapter::AttrTransactionType type,
                                               std::uint32_t number) {
  // Both are held to the end, because a sweep can drop the references that kept the adapter or its
  // entity alive.
  Kox::Ptr<Adapter> const self(this);
  Kox::Ptr<T> const owner = entity();
  if (!owner || !this->nboAttrLogOut()) return;  // With no log, every member would look stale.
  if (anyAttribute<T>([](auto row) { return row.isCollection || row.kind == Kind::text; })) {
    trackMarker(*this, id, type);
  }

  bool concernsBase = true;
  withAttribute<T>(id, [&]<class Row>(Row) {
    if constexpr (Row::kind == Kind::text) {
      concernsBase = takeTextMarker(*this, id, type);
    } else if constexpr (Row::isCollection) {
      // Say members 1, 2 and 3 are held here: the begin marks all three, the peer then sends 1 and
      // 3 again, and the end sweeps 2. Another type of marker does neither here.
      if (type == Adapter::attrTransactionBegin) markAll<Row>(*this, *owner);
      if (type == Adapter::attrTransactionEnd) sweep<Row>(*this, *owner);
    }
  });
  if (concernsBase) BaseAdapter::handleAttrTransaction(id, type, number);
}

template <class T>
void StreamAdapterOf<T>::syncModeIs(Kox::StreamAdapter::SyncMode mode) {
  BaseAdapter::syncModeIs(mode);
  reconcileCollections();
}

template <class T>
void StreamAdapterOf<T>::reconcileCollections() {
  auto const type = reconciliation(*this);
  if (!type) return;
  forEachAttribute<T>([&](auto row) {
    // Runs the marker on this end as if the peer had sent it. The qualified name keeps the call
    // from being dispatched to an override in a derived class.
    if (row.isCollection) StreamAdapterOf::handleAttrTransaction(row.id, *type, 0);
  });
}

}  // namespace Zorva
