#pragma once

#include "kox/attrlog/attr_log_type.h"

namespace Kox::NboAttrLog {

// Makes entities known to the peer out of turn: roots, and whatever a reference names before its
// owner has announced it.
class Announcer {
 public:
  using Adapter = Entity::KoxNboAttrLogSa;

  explicit Announcer(Demuxer& demuxer) : demuxer_(demuxer) {}

  // Announces a root under its name, with these flags on its whole tree.
  void publish(Entity& root, FlagSet flags);

  // Announces an entity that the peer does not know, from its nearest known ancestor or from the
  // top of its tree, and schedules each transfer. Answers null, and writes nothing, when it is for
  // the peer to announce the entity: it belongs to an adopted tree.
  Ptr<Adapter> announce(Entity&);

  // The peer does not know this adapter's identifier, and so none below it. They all leave the
  // log, and a member is announced afresh by the next `announceForgotten`.
  void forget(Adapter&);
  void announceForgotten();
  bool owesNothing() const { return forgotten_.empty(); }
  // Whether the member is forgotten and yet to be announced afresh.
  bool owes(Entity const& member) const;
  void close() { Entities().swap(forgotten_); }

 private:
  Ptr<Adapter> silentAdapter(Entity& top, FlagSet flags);
  Ptr<Adapter> announceMember(Entity& owner, Entity& member);

  Demuxer& demuxer_;
  Entities forgotten_;
};

}  // namespace Kox::NboAttrLog
