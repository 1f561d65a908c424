// Sending one row of an attribute table: a value, a text, a key or a whole collection.
#pragma once

#include <array>
#include <optional>

#include "zorva/attrlog/crossing.h"
#include "zorva/attrlog/sending.h"
#include "zorva/attrlog/stream_adapter_of.h"
#include "zorva/attrlog/values.h"
#include "zorva/introspection/descriptor_cache.h"

namespace Zorva {

template <class T, Kox::AttributeId Id>
inline constexpr Streamed streamed{Id, &cachedDescriptor<T>};

// Runs the adapter's callback for a row as a change of the entity does: the one of the adapter's
// own class, whatever a class derived from it overrides.
template <class Row, class T, class... Key>
void runOwnCallback(StreamAdapterOf<T>& adapter, Key const&... key) {
  (adapter.ownReactor().*Row::callback)(key...);
}

// Runs the adapter's callback for a row through its virtual table, so that a class derived from the
// adapter's has its own callback run, as a resume and a replay ask.
template <class Row, class T, class... Key>
void runCallback(StreamAdapterOf<T>& adapter, Key const&... key) {
  adapter.ownReactor().nextCallThroughVirtualTable();
  runOwnCallback<Row>(adapter, key...);
}

// A plain attribute or a reference. Its value is read when the message is written.
template <Kox::AttributeId Id, class T>
void sendValue(StreamAdapterOf<T>& adapter) {
  using Row = RowOf<T, Id>;
  Permission const permission = permissionToSendChange(adapter, streamed<T, Id>);
  if (permission == Permission::never || permission == Permission::notYet) return;

  auto const write = [&] {
    Kox::Ptr<Kox::NboAttrLog::Out> const out = adapter.nboAttrLogOut();  // held for the message
    out->write(headerFor<typename Row::Value>(adapter.entityId(), Id),
               wireForm(out, (adapter.entity()->*Row::get)()));
  };
  bool const sent = permission == Permission::granted
                        ? writesNow(adapter, Id, false) &&
                              writeOrInterrupt(adapter, Id, Row::kind == Kind::reference, write)
                        : !defer(adapter, Id);
  if (auto* const flow = adapter.ownFlow()) flow->bits().set(Id, !sent);
  if (sent && permission == Permission::granted) noteWritten(adapter, {adapter.entityId(), Id});
}

// Answers whether nothing more of the text is owed.
template <Kox::AttributeId Id, class T>
bool sendText(StreamAdapterOf<T>& adapter) {
  Permission const permission = permissionToSendChange(adapter, streamed<T, Id>);
  if (permission == Permission::never) return true;
  if (permission == Permission::notYet) return false;
  if (permission == Permission::waits) {
    // An older value that is half sent is finished first, and this one follows it.
    adapter.prepareImmediateTransmission(Id, true);
    if (defer(adapter, Id)) adapter.ownFlow()->bits().set(Id, true);
    return false;
  }

  if (sendChunks(adapter, Id, (adapter.entity()->*RowOf<T, Id>::get)())) return true;
  if (auto* const flow = adapter.ownFlow()) flow->bits().set(Id, true);
  return false;
}

// Writes what became of a key now, or leaves the key in the flow.
template <Kox::AttributeId Id, class T, class Key, class Write>
void sendOrMarkKey(StreamAdapterOf<T>& adapter, Key const& key, bool namesEntities,
                   Write const& write) {
  Permission const permission = permissionToSendChange(adapter, streamed<T, Id>);
  if (permission == Permission::never || permission == Permission::notYet) return;

  bool const sent =
      permission == Permission::granted
          ? writesNow(adapter, Id, true) && writeOrInterrupt(adapter, Id, namesEntities, write)
          : !defer(adapter, Id);
  if (permission == Permission::granted) {
    Place place(adapter.entityId(), Id, placeKey(key));
    sent ? noteWritten(adapter, std::move(place)) : noteMade(adapter, place);
  }
  auto* const flow = adapter.ownFlow();
  if (!flow) return;
  if (sent) {
    flow->template keys<Id>().keyDel(key);
  } else {
    flow->template keys<Id>().keyIs(key, true);
  }
}

// An entry of a value or reference collection.
template <Kox::AttributeId Id, class T, class Row = RowOf<T, Id>>
void sendEntry(StreamAdapterOf<T>& adapter, typename Row::Key key, typename Row::Value const& value,
               bool isRemoved) {
  sendOrMarkKey<Id>(adapter, key, isPtr<typename Row::Value>, [&] {
    Kox::Ptr<Kox::NboAttrLog::Out> const out = adapter.nboAttrLogOut();  // held for the message
    if (isRemoved) return out->write({adapter.entityId(), -Id}, key);
    out->write({adapter.entityId(), Id}, key, wireForm(out, value));
  });
  // A reactor's change while the end of the peer's pass over the collection sweeps it here: it
  // follows the end marker, now or, while the entity is marked, once the entity is free to write,
  // so the peer takes it, and the sweep must spare it. The mark is on the record, which the
  // adapters of other links share, and is this link's alone to clear.
  if (!isSweeping(adapter, Id)) return;
  if (auto* const record = (adapter.entity()->*Row::map)()[key]) {
    record->koxMarkedForDeletionIs(false);
  }
}

// A member's adapter on a log, if it has one of its own type's class.
template <class Member>
auto adapterOfMember(Member& member, Kox::Ptr<Kox::NboAttrLog::Out> const& out) {
  // A search with no log would find the adapter of some other link.
  return Kox::dynamicCast<typename Member::KoxNboAttrLogSa>(out ? member.koxNboAttrLogSa(out)
                                                                : nullptr);
}

// Finds or makes a member's adapter, and announces the member under its identifier.
template <Kox::AttributeId Id, class T, class Member>
auto announceMember(StreamAdapterOf<T>& owner, Kox::FlagSet flags, Kox::Ptr<Member> const& member,
                    unsigned creationWord, Kox::PtrInterface* channel) {
  using Kox::NboAttrLog::MsgHeader;
  using Kox::NboAttrLog::Out;
  constexpr bool hasTest = 1 < std::tuple_size_v<typename RowOf<T, Id>::Arguments>;
  Kox::ValidPtr<Out> const out(owner.entity() ? owner.nboAttrLogOut() : nullptr);

  auto adapter = adapterOfMember(*Kox::ValidPtr(member), out);
  if (adapter) {
    adapter->kox_bitSet().notificationFlagsIs(flags);
    if (adapter->hasFlag(Kox::Flag::noReannouncement) && adapter->hasFlag(Kox::Flag::announced)) {
      return adapter;
    }
  } else {
    adapter =
        Kox::make<typename Member::KoxNboAttrLogSa>(flags, member, creationWord, out, channel);
    adapter->koxOnInit();
  }

  writeWithAnnouncements(hasTest, [&] {
    out->nextHeaderIs({owner.entityId(), Id, true, 0, MsgHeader::memberAdd});
    out << Out::payloadBegin << member->fwkKey();
    if constexpr (hasTest) out << wireForm(out, member->test(), Role::constructorArgument);
    out << adapter->entityId() << Out::recordEnd;
  });
  noteWritten(owner, {owner.entityId(), Id, placeKey(member->fwkKey())});
  adapter->announcedIs();
  return adapter;
}

// Takes a member's adapter, and those below it, off the owner's log.
template <class Member>
auto detachMember(Adapter& owner, Kox::Ptr<Member> const& member) {
  auto adapter = member ? adapterOfMember(*member, owner.nboAttrLogOut()) : nullptr;
  if (adapter) adapter->doRemountSelf(nullptr);
  return adapter;
}

// A member of an owned collection, or its absence.
template <Kox::AttributeId Id, class T, class Row = RowOf<T, Id>>
void sendMember(StreamAdapterOf<T>& owner, typename Row::Key const& key,
                typename Row::Value const& member) {
  if (isApplyingInbound(owner)) return bindAnnouncedMember(owner, member.ptr());

  // Taken before the write, which may be tried again once the adapter is there.
  bool const isFresh = member && !adapterOfMember(*member, owner.nboAttrLogOut());
  sendOrMarkKey<Id>(owner, key, static_cast<bool>(member), [&] {
    if (!member) return owner.nboAttrLogOut()->write({owner.entityId(), -Id}, key);
    continueAnnouncement(owner,
                         *announceMember<Id>(owner, inheritedFlags(owner), member,
                                             Adapter::createdForMember, owner.msgChannel()),
                         isFresh);
  });
}

// Whatever a key of any collection holds now.
template <Kox::AttributeId Id, class T, class Row = RowOf<T, Id>>
void sendKey(StreamAdapterOf<T>& adapter, typename Row::Key const& key) {
  T const* const entity = adapter.entity();
  auto* const found = entity ? (entity->*Row::map)()[key] : nullptr;
  if constexpr (Row::kind == Kind::owned) {
    sendMember<Id>(adapter, key, found);
  } else {
    sendEntry<Id>(adapter, key, found ? found->value() : typename Row::Value(), !found);
  }
}

// Ends the full pass over a collection: the peer sweeps what it was not sent again.
template <Kox::AttributeId Id, class T>
void endFullPass(StreamAdapterOf<T>& adapter, FlowOutOf<T>& flow) {
  adapter.sendTransactionMarker(Id, Adapter::attrTransactionEnd, 0);
  flow.bits().set(Id, true);
}

// Goes on with the full pass over a collection. When the flow or a member stops it, answers what
// the collection's pass answers; when it runs through every member, answers nothing.
template <Kox::AttributeId Id, class T, class Row = RowOf<T, Id>>
std::optional<bool> continueFullPass(StreamAdapterOf<T>& adapter, FlowOutOf<T>& flow) {
  using Iterator = typename Row::Map::IteratorConst;
  auto const* const map = &(adapter.entity()->*Row::map)();
  auto const bookmark = flow.template koxFlowOutBookmarkDeq<typename Row::Key>(Id);
  if (!bookmark) adapter.sendTransactionMarker(Id, Adapter::attrTransactionBegin, 0);

  for (Iterator it = bookmark ? Iterator(map, *bookmark) : Iterator(map); it;) {
    auto const key = it.key();
    sendKey<Id>(adapter, key);
    // Passing a key that was only deferred would have the peer sweep it at the end marker.
    if (flow.isInterrupted() || flow.template keys<Id>().has(key)) {
      flow.koxFlowOutBookmarkEnq(Id, key);
      return false;
    }
    it.advance();
    if (adapter.continueFlowOut()) continue;
    if (it) {
      flow.koxFlowOutBookmarkEnq(Id, it.key());
      return false;
    }
    // Stopped after the last member, the pass is whole, whichever attribute the flow stands at.
    endFullPass<Id>(adapter, flow);
    return flow.template keys<Id>().empty();
  }
  return std::nullopt;
}

// What is owed of a collection: the full pass between its markers, and then the dirty keys.
// Answers whether that is all sent.
template <Kox::AttributeId Id, class T, class Row = RowOf<T, Id>>
bool sendCollection(StreamAdapterOf<T>& adapter) {
  Permission const permission = permissionToSend(adapter, streamed<T, Id>);
  if (permission != Permission::granted) return permission == Permission::never;

  auto* const flow = adapter.ownFlow();
  if (!flow) {
    typename Row::Map::IteratorConst it(&(adapter.entity()->*Row::map)());
    for (; it; it.advance()) sendKey<Id>(adapter, it.key());
    return true;
  }

  bool const isSynced = flow->bits().test(Id);
  if (!isSynced && !(flow->koxDataBits() & Kox::NboAttrLog::FlowOut::noFullPass)) {
    if (auto const answer = continueFullPass<Id>(adapter, *flow)) return *answer;
  }
  if (flow->attrId() != Id) return true;
  if (!isSynced) endFullPass<Id>(adapter, *flow);

  // Sending a key takes it out of the set. One that is still there afterwards could not go.
  auto& keys = flow->template keys<Id>();
  for (auto it = keys.iterator(); it; it.advance()) {
    if (!adapter.continueFlowOut()) return false;
    sendKey<Id>(adapter, it.key());
    if (flow->isInterrupted() || keys.has(it.key())) return false;
  }
  return true;
}

template <class T, class Row>
bool runResumeStep(Adapter& base) {
  auto& adapter = static_cast<StreamAdapterOf<T>&>(base);
  FlowOutOf<T>& flow = *adapter.ownFlow();
  if constexpr (Row::isCollection) {
    return sendCollection<Row::id>(adapter);
  } else if constexpr (Row::kind == Kind::text) {
    bool const isOwed = flow.hasValueIter() || flow.bits().test(Row::id);
    bool const finished = !isOwed || sendText<Row::id>(adapter);
    flow.bits().set(Row::id, !finished);
    return finished;
  } else {
    if (flow.bits().test(Row::id)) runCallback<Row>(adapter);
    return true;
  }
}

// The steps of a resume, one for each of T's own rows that can change.
template <class T>
constexpr auto resumeSteps() {
  std::array<ResumeStep, changingCount<T>> steps{};
  std::size_t next = 0;
  forEachAttribute<T>([&]<class Row>(Row) {
    if constexpr (Row::changes) {
      steps[next++] = {Row::id, Row::isCollection || Row::kind == Kind::text,
                       runResumeStep<T, Row>};
    }
  });
  return steps;
}

template <class T>
void sendCreation(StreamAdapterOf<T>& adapter) {
  using Kox::NboAttrLog::Out;
  Kox::Ptr<Out> const out = adapter.nboAttrLogOut();
  Kox::Ptr<T> const entity = adapter.entity();
  if (!out || !entity) return;

  writeWithAnnouncements(!isNamed<T>, [&] {
    out->nextHeaderIs({Kox::NboAttrLog::logId, Kox::NboAttrLog::Message::creation});
    out << Out::payloadBegin;
    out->currentPayloadSectionIs(Out::typeSection);
    out << Kox::TypeId{TypeInfo<T>::name};
    if constexpr (isDerived<T>) out << Kox::TypeId{TypeInfo<typename TypeInfo<T>::Base>::name};
    out->currentPayloadSectionIs(Out::argumentSection);
    if constexpr (isNamed<T>) {
      out << entity->name();
    } else {
      out << entity->id() << wireForm(out, entity->test(), Role::constructorArgument);
    }
    out->currentPayloadSectionIs(Out::idSection);
    out << adapter.entityId() << Out::recordEnd;
  });
  adapter.announcedIs();
  adapter.doThis();
}

}  // namespace Zorva
