/*
 * Gives entities adapters on the link's `out`, and writes the messages that introduce or withdraw
 * them. `publish` and `announce` share one way to bind the top of a tree, and members are bound
 * through the collection of an owner that is already announced, so work always runs from owner to
 * member. `forget` undoes this for a whole subtree and leaves its top in `forgotten_` if it has an
 * owner, for `announceForgotten` to try later. What the peer knows is asked of the demuxer, and
 * what it still has to announce of its custody.
 */
#include "kox/attrlog/announcer.h"

#include <algorithm>

#include "kox/attrlog/anatomy.h"
#include "kox/attrlog/demuxer.h"
#include "kox/core/strep.h"
#include "kox/reflection/kox_attr.h"
#include "kox/reflection/kox_type.h"

namespace Kox::NboAttrLog {

using Adapter = Announcer::Adapter;

void Announcer::publish(Entity& root, FlagSet flags) {
  Ptr<Out> const& out = demuxer_.out();
  if (Ptr<Adapter> const known = demuxer_.announcedAdapter(root)) {
    out->write({known->entityId(), Message::publish});
    for (Ptr<Entity> const& entity : subtree(root)) {
      if (Ptr<Adapter> const adapter = entity->koxNboAttrLogSa(out)) {
        // The old host flags go first, or those of an earlier publication would add to the new
        // ones.
        adapter->kox_bitSet().clear(Flag::hostBits);
        adapter->kox_bitSet().set(flags.value());
      }
    }
    return;
  }

  Ptr<Adapter> const adapter = silentAdapter(root, flags);
  out->write({adapter->entityId(), Message::publish});
  adapter->doSerializeOrphan();
}

Ptr<Adapter> Announcer::announce(Entity& entity) {
  Entities unknown{&entity};
  Ptr<Entity> owner;
  // Climbs until an owner is known or there is none. For c in b in a, with only a known, `unknown`
  // is c, b and `owner` is a; the loop below then announces b under a, and c under b.
  while ((owner = replicableParent(*unknown.back())) && !demuxer_.announcedAdapter(*owner)) {
    unknown.push_back(owner);
  }
  // This must come before the first write, since the caller is promised that a null answer leaves
  // the log untouched.
  if (demuxer_.custody().awaits(*unknown.back())) return nullptr;

  Ptr<Adapter> adapter;
  for (; !unknown.empty(); unknown.pop_back()) {
    Entity& next = *unknown.back();
    if (owner) {
      adapter = announceMember(*owner, next);
    } else {
      // A tree that is merely referred to has the read-only flags of the published roots.
      adapter = silentAdapter(next, demuxer_.custody().protection());
      adapter->doSerializeOrphan();
    }
    owner = &next;
  }
  return adapter;
}

// Binds the top of a tree without introducing it. Serializing it, and naming it as published if it
// is, are left to the caller.
Ptr<Adapter> Announcer::silentAdapter(Entity& top, FlagSet flags) {
  flags.set(Flag::holdsEntityWeakly);
  Ptr<Adapter> adapter =
      top.koxNboAttrLogSaIs(flags, Adapter::createdForTop, demuxer_.out(), nullptr);
  adapter->koxOnInit();
  return adapter;
}

Ptr<Adapter> Announcer::announceMember(Entity& owner, Entity& member) {
  if (Ptr<KoxAttr const> const collection = member.parentAttr()) {
    owner.fwkType()->childAttrLogIs(collection, &member, demuxer_.out());
  }
  Ptr<Adapter> adapter = demuxer_.announcedAdapter(member);
  // Still no adapter means that the owner's collection could not make one for this type.
  if (!adapter) {
    throwInternalException("cannot announce " + fullNameExcerpt(member.fullName().view()) +
                           ": type not registered");
  }
  demuxer_.announcedAdapter(owner)->doFixChildFlags(adapter);
  adapter->doThis();
  return adapter;
}

void Announcer::forget(Adapter& adapter) {
  Ptr<Entity> const top = adapter.koxNotifierEntity();
  if (!top) return;
  for (Ptr<Entity> const& entity : subtree(*top)) {
    Ptr<Adapter> const bound = entity->koxNboAttrLogSa(demuxer_.out());
    if (!bound) continue;
    // Identifiers that this end allotted are released to the peer. An entity under one of the
    // peer's goes to custody as a stray instead. Either way the identifier is read before the
    // adapter is retired.
    if (demuxer_.isOwn(bound->entityId())) {
      demuxer_.out()->write({bound->entityId(), Message::release});
    } else {
      demuxer_.custody().strayIs(*entity);
    }
    demuxer_.retire(*bound);
  }
  if (replicableParent(*top)) forgotten_.push_back(top);
}

bool Announcer::owes(Entity const& member) const {
  return std::ranges::any_of(forgotten_, [&](Ptr<Entity> const& it) { return it == &member; });
}

void Announcer::announceForgotten() {
  // The list is emptied first, so that members put back below wait for the next call and do not
  // disturb this loop. Those that have lost their owner, or are known again, simply drop out.
  for (Ptr<Entity> const& member : std::exchange(forgotten_, {})) {
    Ptr<Entity> const owner = replicableParent(*member);
    Ptr<Adapter> const known = owner ? demuxer_.announcedAdapter(*owner) : nullptr;
    if (!known || demuxer_.announcedAdapter(*member)) continue;
    // Like a change of the host's, the addition waits while the peer's pass over that collection
    // arrives: the pass decides the key, and its end sweeps the member unless it adds it again.
    if (known->handlingFlowInFor(member->parentAttrId())) {
      forgotten_.push_back(member);
      continue;
    }
    try {
      announceMember(*owner, *member);
    } catch (EntityIdUnavailableException const&) {
      forgotten_.push_back(member);
    }
  }
}

}  // namespace Kox::NboAttrLog
