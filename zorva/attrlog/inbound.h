// Taking the messages and markers for one row of an attribute table.
#pragma once

#include <tuple>

#include "kox/attrlog/demuxer.h"
#include "kox/core/scope_guard.h"
#include "zorva/attrlog/crossing.h"
#include "zorva/attrlog/outbound.h"
#include "zorva/attrlog/receiving.h"
#include "zorva/model/enumerations.h"

namespace Zorva {

// Removals may cause further changes. A reactor that undoes each one must not hold us for ever.
inline constexpr int maxRemovalsUndone = 16;

// A plain attribute or a reference.
template <class Row, class T>
void takeValue(StreamAdapterOf<T>& adapter, Inbound& message) {
  using Value = typename Row::Value;
  Value const value = nextValue<Value>(message.source());
  message.requireAllRead();
  if constexpr (std::is_enum_v<Value>) {
    if (value >= Enumeration<Value>::words.size()) message.countUnknownEnumeration();
  }
  if constexpr (isPtr<Value>) message.noteApplied();
  if (!message.applies()) return runCallback<Row>(adapter);
  if (crossesOwn<Row>(adapter)) return message.passOver();

  T& entity = *adapter.entity();
  // A pin that the peer drops held the entity as a reference does: one that the peer took in its
  // place may still be on its way.
  if constexpr (Row::id == Kox::FrameworkAttr::isNondestructing) {
    if (!value) noteReferenceDropped(adapter, &entity);
  }
  if constexpr (isPtr<Value>) {
    // Were the old value to die inside the setter, its reactors' changes would pass for the peer's.
    Value const old = (entity.*Row::get)();
    (entity.*Row::set)(value);
    if (old != value) noteReferenceDropped(adapter, old);
  } else {
    (entity.*Row::set)(value);
  }
}

// The acceptor's own text, which a flow keeps as it was, gives way to the initiator's: what the
// initiator has of it so far is discarded, and the rest is never sent.
template <class Row, class T>
void yieldText(StreamAdapterOf<T>& adapter) {
  auto* const flow = adapter.ownFlow();
  if (!flow || !flow->isHalfWayThrough(Row::id)) return;
  // Some of it may have gone, even if the flow was sent back to its start.
  flow->koxFlowOutValueDeq();
  flow->pendingAbortIs(Row::id);
  flow->bits().set(Row::id, false);
}

template <class Row, class T>
void takeText(StreamAdapterOf<T>& adapter, Inbound& message) {
  message.noteApplied();
  // The reactor calls the adapter's own class's callback, as for a change of the entity.
  if (!message.applies()) return runOwnCallback<Row>(adapter);
  bool const crosses = crossesOwn<Row>(adapter);
  if (!crosses) yieldText<Row>(adapter);
  if (auto text = message.takeChunk(!crosses)) {
    (adapter.entity()->*Row::set)(std::move(*text));
    message.finishText();
  }
}

// Removes a key on the peer's behalf.
template <class Row, class T>
void removeKey(StreamAdapterOf<T>& adapter, T& entity, typename Row::Key const& key) {
  // Whether the peer knew the member as this end's: a reactor of the removal may announce it.
  bool wasNamedHere = false;
  if constexpr (Row::kind == Kind::owned) {
    wasNamedHere = isNamedHere(adapter, (entity.*Row::get)(key).ptr());
  }
  typename Row::Value removed;
  {
    ApplyingInbound const applying(adapter);
    removed = (entity.*Row::del)(key);
  }
  if constexpr (Row::kind == Kind::owned) {
    noteMemberRemoved(adapter, removed, wasNamedHere);
  } else if constexpr (isPtr<typename Row::Value>) {
    noteReferenceDropped(adapter, removed);
  }
}

// The acceptor has not taken the initiator's change of a key, which the initiator now thinks it
// holds. What the key holds here goes back, after an acknowledgement that covers that change. The
// member that the change announced, if it is not bound here, is noted as declined.
template <class Row, class T>
void sendBack(StreamAdapterOf<T>& adapter, typename Row::Key const& key, Kox::EntityId declined) {
  Kox::NboAttrLog::Demuxer* const demuxer = adapter.streamDemuxer();
  if (!demuxer || demuxer->crossings().decides()) return;
  demuxer->noteDeclined(declined);
  bool const applying = adapter.hasFlag(Kox::Flag::applyingInbound);
  adapter.kox_bitSet().clear(Kox::Flag::applyingInbound);
  Kox::ScopeGuard const restored(
      [&] { adapter.kox_bitSet().set(Kox::Flag::applyingInbound, applying); });
  runCallback<Row>(adapter, key);
}

template <class Row, class T>
void takeRemoval(StreamAdapterOf<T>& adapter, Inbound& message) {
  auto const key = nextValue<typename Row::Key>(message.source());
  message.requireAllRead();
  if (!message.applies()) return runCallback<Row>(adapter, key);
  if (crossesOwn<Row>(adapter, key)) return;
  removeKey<Row>(adapter, *adapter.entity(), key);
}

// At the acceptor: whether the key holds a member of this end's own that the initiator has not been
// told of, which the initiator's addition under that key overtakes.
template <class Row, class T>
bool crossedByPeer(StreamAdapterOf<T> const& adapter, typename Row::Key const& key) {
  Kox::NboAttrLog::Demuxer* const demuxer = adapter.streamDemuxer();
  if (!demuxer || demuxer->crossings().decides()) return false;
  auto* const present = (adapter.entity()->*Row::map)()[key];
  return present && !adapterOfMember(*present, adapter.nboAttrLogOut()) && owes<Row>(adapter, key);
}

// Reads what a collection's set operation takes: the key, and then a test or a value, if any.
template <class Row>
typename Row::Arguments nextArguments(Inbound& message) {
  return [&]<class... Argument>(std::tuple<Argument...>*) {
    std::tuple<Argument...> arguments{nextValue<Argument>(message.source())...};
    if constexpr ((isPtr<Argument> || ...)) message.noteApplied();
    return arguments;
  }(static_cast<typename Row::Arguments*>(nullptr));
}

template <class Row, class T>
void takeEntry(StreamAdapterOf<T>& adapter, Inbound& message) {
  auto const [key, value] = nextArguments<Row>(message);
  message.requireAllRead();
  if (!message.applies()) return runCallback<Row>(adapter, key);
  if (crossesOwn<Row>(adapter, key)) return message.passOver();

  T& entity = *adapter.entity();
  auto const old = (entity.*Row::get)(key);
  (entity.*Row::set)(key, value);
  if (auto* const record = (entity.*Row::map)()[key]) record->koxMarkedForDeletionIs(false);
  if constexpr (isPtr<typename Row::Value>) {
    if (old != value) noteReferenceDropped(adapter, old);
  }
}

template <class Row, class T>
void takeMember(StreamAdapterOf<T>& adapter, Inbound& message) {
  auto const arguments = nextArguments<Row>(message);
  auto const& key = std::get<0>(arguments);
  message.skipToKeyEnd();
  message.requireAllRead(sizeof(Kox::EntityId));  // The member's adapter reads its identifier.
  if (!message.applies()) return runCallback<Row>(adapter, key);
  Kox::NboAttrLog::In& in = message.source();
  Kox::NboAttrLog::Demuxer* const demuxer = adapter.streamDemuxer();
  auto const idPosition = in.cursor();
  Kox::EntityId const id = in.peekEntityId();
  if (crossesOwn<Row>(adapter, key)) {
    demuxer->noteDeclined(id);
    message.passOver();
    return in.skipRest();
  }

  T& owner = *adapter.entity();
  // Not taken, because the member died or was removed here meanwhile, or a reactor's stands.
  auto const declined = [&] {
    in.skipRest();
    sendBack<Row>(adapter, key, id);
  };
  using Admission = Kox::NboAttrLog::Demuxer::Admission;
  switch (demuxer ? demuxer->admitsMember((owner.*Row::map)()[key], Row::id, id)
                  : Admission::admitted) {
    case Admission::admitted:
      break;
    case Admission::overtaken:
      return declined();
    case Admission::unknown:
      in.skipRest();
      // The peer announces its member anew. At the acceptor that stands, and a change of this
      // end's to the key that still waits crossed it: were it to go, after an acknowledgement that
      // covers this addition, it would stand at both ends, and where the initiator's pass over the
      // collection arrives, whose end sweeps what a reactor put under the key, it would take the
      // initiator's member out at both. (At the initiator, a key that waits kept its own above.)
      if (auto* const flow = adapter.ownFlow()) flow->template keys<Row::id>().keyDel(key);
      return;
  }

  // Takes out the member under the key. A reactor at the acceptor may put one back as it leaves,
  // while the initiator's pass over the collection arrives. Its announcement waits for the pass to
  // end, and that end sweeps it, so that the key would go back empty: it gives way to the
  // initiator's member now, as any member of the acceptor's that the initiator has not heard of
  // does, and so does each one that the reactor puts back as the last leaves.
  auto const removeForPeer = [&] {
    removeKey<Row>(adapter, owner, key);
    for (int removal = 0; removal < maxRemovalsUndone && adapter.handlingFlowInFor(Row::id) &&
                          crossedByPeer<Row>(adapter, key);
         ++removal) {
      removeKey<Row>(adapter, owner, key);
    }
    // One that the reactor puts back more often has the last word, a change made after the
    // addition, which the initiator takes: the end of the pass leaves it, but not what the host
    // puts under the key later.
    if (adapter.handlingFlowInFor(Row::id)) {
      demuxer->flowIn(adapter.entityId())->keep(placeKey(key), (owner.*Row::map)()[key]);
    }
  };
  // The acceptor's own member under the key, which the initiator has not heard of, crossed the
  // initiator's: it gives way to a new member, which has the initiator's values.
  if (crossedByPeer<Row>(adapter, key)) {
    // A reactor has changed the key outside a pass, which stands as below. A member that it put
    // back waits in the flow with no identifier, so the set operation would find it as if it were
    // the peer's member, and bind it to `id`.
    bool const isChangedHere = changesKey<Row>(adapter, key, removeForPeer);
    if (isChangedHere) return declined(), message.noteApplied();
    // The removal's guard has cleared what the new member's notification is to find.
    adapter.kox_bitSet().set(Kox::Flag::applyingInbound);
  }

  // A new member's notification reaches the adapter, which binds the member to `id` and clears the
  // flag. For a member that was there already, the callback has to be run by hand.
  auto const findOrCreate = [&]() -> typename Row::Value {
    return std::apply([&](auto const&... all) { return (owner.*Row::set)(all...); }, arguments);
  };
  auto const wasThere = [&] { return adapter.hasFlag(Kox::Flag::applyingInbound); };
  typename Row::Value member;
  try {
    Kox::Expect const guard(Kox::Exception::nameInUseId);
    {
      Kox::MsgChannel::DeserializingEidAnchor const anchor(id, &owner);
      member = findOrCreate();
    }
    if (wasThere()) {
      if (demuxer) demuxer->checkEphemeralEntityDeletion(member.ptr(), id, true);
      runCallback<Row>(adapter, key);
    }
  } catch (Kox::NameInUseException const&) {
    if (in.cursor() != idPosition) throw;  // The member is bound, so this came from a reactor.
    // A reactor may change the key as the member leaves. What this end is free to send of that, at
    // once or once its flow writes the key, is a change made after taking the addition, which the
    // peer takes: it stands at both ends, even once the reactor has emptied the key again.
    bool const isChangedHere = changesKey<Row>(adapter, key, removeForPeer);
    if (isChangedHere) return declined(), message.noteApplied();
    ApplyingInbound const applying(adapter);
    member = findOrCreate();
    // A reactor has put one back: a new member of its host's, which stands, as when a reactor
    // fills the key before the peer's identifier is read. Bound to the peer's identifier, it would
    // be taken apart by the peer's release of the member that it replaced.
    if (wasThere()) return declined(), message.noteApplied();
  }
  member->koxMarkedForDeletionIs(false);
  message.noteApplied();
}

// Answers whether the message is for an attribute of T or of its base type.
template <class T>
bool takeAttribute(StreamAdapterOf<T>& adapter, Inbound& message) {
  bool const isOwn = anyAttribute<T>([&]<class Row>(Row) {
    if constexpr (Row::isCollection) {
      if (message.id() == -Row::id) return takeRemoval<Row>(adapter, message), true;
    }
    if (!Row::changes || message.id() != Row::id) return false;
    if constexpr (Row::kind == Kind::owned) {
      takeMember<Row>(adapter, message);
    } else if constexpr (Row::kind == Kind::entries) {
      takeEntry<Row>(adapter, message);
    } else if constexpr (Row::kind == Kind::text) {
      takeText<Row>(adapter, message);
    } else if constexpr (Row::changes) {
      takeValue<Row>(adapter, message);
    }
    return true;
  });
  if constexpr (isDerived<T>) {
    return isOwn || takeAttribute<typename TypeInfo<T>::Base>(adapter, message);
  }
  return isOwn;
}

template <class T>
inline constexpr bool ownsMembers = anyAttribute<T>([](auto row) {
  return row.kind == Kind::owned;
});

// An envelope can carry the addition or the removal of a member.
template <class T>
bool acceptsInEnvelope(Kox::AttributeId id) {
  return anyAttribute<T>(
      [id](auto row) { return row.kind == Kind::owned && (id == row.id || id == -row.id); });
}

// The mark of a member is on its adapter, and that of an entry on its record.
template <class Row, class T>
void markAll(StreamAdapterOf<T>& adapter, T& entity) {
  for (typename Row::Map::IteratorConst it(&(entity.*Row::map)()); it; it.advance()) {
    // A key that this end has changed since the peer last heard is not the peer's to sweep.
    bool const isPeers = !crossesOwn<Row>(adapter, it.key());
    if constexpr (Row::kind == Kind::entries) {
      // The record outlives the link, and may keep the mark of a pass that a closed link left
      // unfinished.
      it.member()->koxMarkedForDeletionIs(isPeers);
    } else if (auto const bound = adapterOfMember(*it.member(), adapter.nboAttrLogOut());
               bound && isPeers) {
      bound->kox_bitSet().set(Kox::Flag::marked);
    }
  }
}

// Removes what the peer's transfer did not announce.
template <class Row, class T>
void sweep(StreamAdapterOf<T>& adapter, T& entity) {
  Kox::NboAttrLog::Demuxer* const demuxer = adapter.streamDemuxer();
  Kox::Ptr<Kox::NboAttrLog::FlowIn> const arriving =
      demuxer ? demuxer->flowIn(adapter.entityId()) : nullptr;
  auto const isStale = [&](auto const& key, auto& member) {
    if (crossesOwn<Row>(adapter, key)) return false;
    if (arriving && arriving->keeps(Row::id, placeKey(key), &member)) return false;
    if constexpr (Row::kind == Kind::entries) {
      return member.koxMarkedForDeletion();
    } else {
      auto const bound = adapterOfMember(member, adapter.nboAttrLogOut());
      return !bound || bound->hasFlag(Kox::Flag::marked);
    }
  };
  auto const& map = (entity.*Row::map)();
  for (int pass = 0; pass < maxRemovalsUndone; ++pass) {
    auto const version = map.version();
    for (typename Row::Map::IteratorConst it(&map); it; it.advance()) {
      if (isStale(it.key(), *it.member())) removeKey<Row>(adapter, entity, it.key());
    }
    if (map.version() == version) return;
  }
}

}  // namespace Zorva
