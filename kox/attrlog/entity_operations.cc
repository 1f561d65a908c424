// The operations of Entity that know about stream adapters.
#include "kox/attrlog/attr_log_type.h"
#include "kox/attrlog/demuxer.h"
#include "kox/attrlog/stream_adapter.h"

namespace Kox {
namespace {

using Adapter = Entity::KoxNboAttrLogSa;
using NboAttrLog::Demuxer;
using NboAttrLog::Out;

// Calls `visit` on each of the entity's stream adapters until it answers true, and answers that
// one.
template <class Visit>
Adapter* findAdapter(Entity const& entity, Visit const& visit) {
  for (Entity::ReactorList::LrIterator it(&entity.reactors()); it; it.advance()) {
    auto* const reactor = it.ptr()->koxRawReactor();
    if (!reactor || !reactor->isStreamAdapter()) continue;
    if (auto* const adapter = static_cast<Adapter*>(reactor); visit(*adapter)) return adapter;
  }
  return nullptr;
}

bool isOnSharedLog(Adapter const& adapter) {
  Ptr<Out> const& out = adapter.nboAttrLogOut();
  return adapter.hasUnifiedEntityId() && out && out->reverseLog() && out->reverseLog()->isShared();
}

}  // namespace

bool Entity::NotifieeConst::belongsToStreamAdapter() const {
  return dynamic_cast<Adapter const*>(koxReactor().ptr()) != nullptr;
}

void Entity::clearSweepMarks() const {
  findAdapter(*this, [](Adapter& adapter) {
    adapter.kox_bitSet().clear(Flag::marked);
    return false;
  });
}

Ptr<Adapter const> Entity::koxNboAttrLogSa(Ptr<Out const> const& out) const {
  return const_cast<Entity*>(this)->koxNboAttrLogSa(out);
}

Ptr<Adapter> Entity::koxNboAttrLogSa(Ptr<Out const> const& out) {
  if (!out) {
    return findAdapter(
        *this, [](Adapter& adapter) { return isOnSharedLog(adapter) || !adapter.nboAttrLogOut(); });
  }

  Demuxer const* const demuxer = out->demuxer();
  Adapter* found = nullptr;
  findAdapter(*this, [&](Adapter& adapter) {
    if (adapter.nboAttrLogOut() == out) {
      found = &adapter;
    } else if (Adapter* const namesake = demuxer ? demuxer->reactor(adapter.entityId()) : nullptr) {
      if (namesake->koxNotifierEntity() == this) found = namesake;
    }
    return found || !demuxer;
  });
  return found;
}

Ptr<Adapter> Entity::koxNboAttrLogSaForMsgChannel(Ptr<Adapter> const& given) const {
  if (!given) return nullptr;
  return findAdapter(*this, [&](Adapter& adapter) {
    return isOnSharedLog(adapter) && given != &adapter &&
           (!given->msgChannel() || adapter.msgChannel() == given->msgChannel());
  });
}

ValidPtr<Adapter> Entity::koxNboAttrLogSaIs(FlagSet flags, unsigned creationWord,
                                            Ptr<Out> const& out, PtrInterface* channel) {
  ValidPtr<Out> const log(out);
  AttrLogType const* const type = koxAttrLogType();
  if (!type) throwRangeException(fullName() + " has no attribute-log interface");

  Ptr<Entity> const self(this);  // The old adapter may be all that holds it.
  if (Ptr<Adapter> existing = koxNboAttrLogSa(log)) {
    if (type->isItsAdapter(*existing)) {
      existing->kox_bitSet().notificationFlagsIs(flags);
      return existing;
    }
    koxNboAttrLogSaDel(log);
  }
  Ptr<Adapter> adapter = type->newAdapter(flags, *this, creationWord, log, channel);
  adapter->hasNotificationActiveIs(true);
  if (Demuxer* const demuxer = log->demuxer()) demuxer->reactorIs(*adapter);
  return adapter;
}

Ptr<Adapter> Entity::koxNboAttrLogSaDel(Ptr<Out const> const& out) {
  Ptr<Demuxer> const demuxer = out ? demuxFor(out->reverseLog()) : nullptr;
  Ptr<Adapter> adapter = demuxer ? koxNboAttrLogSa(out) : nullptr;
  if (adapter) demuxer->reactorDel(adapter->entityId());
  return adapter;
}

EntityId Entity::entityId(Ptr<Out const> const& out, bool /*isConstructorArgument*/,
                          bool mayAnnounce, bool mayWait) {
  Ptr<Demuxer> const demuxer = out ? demuxFor(out->reverseLog()) : nullptr;
  if (!demuxer || !koxAttrLogType() || isDying()) return {};
  if (Ptr<Adapter> const adapter = demuxer->announcedAdapter(*this)) {
    // Whatever writes the reference, this end's change now refers to the peer's entity.
    if (mayAnnounce && !demuxer->isOwn(adapter->entityId())) adapter->referredToHereIs();
    return adapter->entityId();
  }
  if (!mayAnnounce) return {};

  bool const wasInsideRecord = demuxer->out()->dropRecord();
  Ptr<Adapter> const adapter = demuxer->announcer().announce(*this);
  if (!adapter && mayWait) {
    throw EntityIdUnavailableException("the peer has yet to announce an adopted entity");
  }
  if (wasInsideRecord) throw AttrLogRecordException("an announcement had to come first");
  return adapter ? adapter->entityId() : EntityId();
}

}  // namespace Kox
