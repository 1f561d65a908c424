#pragma once

#include <cstddef>
#include <span>

#include "kox/core/reactor.h"
#include "kox/entity/entity.h"

namespace Kox::NboAttrLog {

struct LinkOptions {
  // Unsent bytes before changes are deferred; at least 64 KiB.
  std::size_t bufferBytes = std::size_t{256} * 1024;
  // Adapter flags for what the peer publishes. See Link::publish.
  PtrInterface::NotifieeConst::Kox_BitSet replicaFlags{};
};

// One end of a replication connection. It does no I/O: the host carries what `outgoing` offers to
// the other end's `receive`, in order.
//
// Both ends may write to a tree. Once both links are idle, the replica equals the source and each
// entity is linked to its copy. Where both hosts changed one attribute, argv entry or member key
// before hearing of the other's change, both ends keep the initiator's: the acceptor says how many
// of the initiator's changes it had taken when it made each of its own, and the initiator skips
// those that crossed one of its own. A change inside a member that the other host removed
// meanwhile goes with the member. A stalled peer costs the buffer, a bit per changed attribute and
// a key per changed member.
//
// A malformed or refused message, or a failure while a change was being written, closes the link
// and is thrown as a Kox::Exception from the running or the next `receive` or `outgoing`. The
// entities stay valid and `replica` still answers. To recover, make a new link and `adopt`. A
// message is checked whole before any of it is applied, so one that is refused has changed nothing.
//
// A link and its entities are used by one thread at a time.
class Link {
 public:
  // The two ends of a connection must differ.
  enum class End { initiator, acceptor };

  // Bad options raise RangeException.
  explicit Link(End, LinkOptions = {});
  Link(Link const&) = delete;
  Link& operator=(Link const&) = delete;
  ~Link();

  // Replicates a whole tree, and every tree that it comes to refer to. The link holds the root.
  // The flags may be any of:
  //   Flag::readOnlyInbound   a change by the peer is refused;
  //   Flag::readOnlyOutbound  a change at this end is refused;
  //   Flag::alwaysDefer       changes wait for `outgoing`, but for a text's first chunk.
  // The read-only flags hold for the first transfer too. So a tree is protected by the first here,
  // and by the second in the peer's `replicaFlags`. Publishing a root again replaces its flags.
  // A change that readOnlyOutbound refuses is not undone: the setter keeps the new value and
  // returns as usual. The peer never hears of it, the link closes, and the next `receive` or
  // `outgoing` raises ReadOnlyException. A change by the peer that readOnlyInbound refuses closes
  // the link too, and `receive` raises InternalException ("write-update from readonly proxy").
  // Raises RangeException for other flags and for a root that is null, cannot be replicated, has a
  // replicable parent or came from this peer; NameInUseException for a second root of one name.
  // A run or a node made a root has the empty name, so a link carries one such root at a time.
  void publish(Ptr<Entity> const& root, PtrInterface::NotifieeConst::Kox_BitSet flags = {});

  // Offers an older replica, to be brought up to date in place when the peer publishes a root of
  // its name and type. What was changed in it meanwhile is discarded. Until then, a reference into
  // it cannot be sent and keeps the link from being idle. Raises as `publish` does.
  void adopt(Ptr<Entity> const& root);

  // The root that the peer published under that name, or null.
  Ptr<Entity> replica(Name const&) const;

  // Resumes flows while there is room, and answers the next bytes to send. They stay readable until
  // the next `outgoing` or `sent`. Empty when there is nothing to send, and on a closed link.
  std::span<std::byte const> outgoing();
  // That many bytes have been taken. More than are unsent raises RangeException.
  void sent(std::size_t count);
  // Bytes from the peer, cut anywhere. The replica's reactors run inside this call, and must not
  // call it again. Raises AttrLogException on a closed link.
  void receive(std::span<std::byte const>);
  // Whether nothing is buffered for the peer and nothing is owed to it.
  bool idle() const;

  // Frees every adapter and flow, and lets go of every entity. Copies that the host cannot reach
  // are freed, whatever cycles or `isNondestructing` they have; in those that it still holds, these
  // are now the host's to undo. May be called from inside a reactor.
  void close();

 private:
  class Endpoint;

  Ptr<Endpoint> const endpoint_;
};

}  // namespace Kox::NboAttrLog
