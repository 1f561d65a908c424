#pragma once

#include <compare>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <utility>

#include "kox/attrlog/message.h"

namespace Kox::NboAttrLog {

class Out;

// Decides which of the acceptor's changes crossed one of the initiator's, so that both ends keep
// the initiator's.
//
// The acceptor counts the initiator's changes as it takes them, and before its first message after
// taking more it says how many. So each change of the acceptor's comes with the number of the
// initiator's that it was made after. The initiator remembers, for each place that it has changed
// since the acceptor last said so, the number of its latest change there. An acceptor's change
// of a place crossed the initiator's if that number is above the count in force, or if the
// initiator still owes the place a change, and the initiator then skips it. The acceptor takes
// every change of the initiator's, as a replica does, and so both ends end with the initiator's.
class Crossings {
 public:
  // What one change message sets: an attribute, a key of a collection, or with `everyKey` all the
  // keys of one, as a full pass does from its begin marker on.
  struct Place {
    Place(EntityId entity, AttributeId attribute, std::string key = {}, bool everyKey = false)
        : entity(entity), attribute(attribute), key(std::move(key)), everyKey(everyKey) {}

    EntityId entity;
    AttributeId attribute;
    std::string key;  // A collection's key in a form of this end's own; empty for an attribute.
    bool everyKey;

    auto operator<=>(Place const&) const = default;
  };

  // While it lives, notes whether this end makes a change of the place that the peer is to take,
  // written now or left in the flow for later. While this end takes the peer's change there, that
  // is a reactor's, made after the peer's. The innermost watch alone notes anything.
  class Watch {
   public:
    Watch(Crossings& crossings, Place place)
        : crossings_(crossings),
          place_(std::move(place)),
          outer_(std::exchange(crossings.watch_, this)) {}
    Watch(Watch const&) = delete;
    Watch& operator=(Watch const&) = delete;
    ~Watch() { crossings_.watch_ = outer_; }

    bool sawChange() const { return sawChange_; }

   private:
    friend class Crossings;

    Crossings& crossings_;
    Place const place_;
    Watch* const outer_;
    bool sawChange_ = false;
  };

  Crossings(Out& out, bool decides) : out_(out), decides_(decides) {}

  // Whether this end is the initiator, which decides. At the acceptor the rest does nothing, but
  // for what a watch notes.
  bool decides() const { return decides_; }

  // This end has made a change of the place that its flow is to write.
  void made(Place const&);
  // This end has just finished writing a change of the place.
  void written(Place);
  // The acceptor's latest count of the initiator's changes. One that falls or that counts more
  // than were written is refused.
  void acknowledged(std::uint64_t changes);
  // Whether the initiator's latest change of the place is one that the acceptor had not taken.
  bool isUnacknowledged(Place const&) const;
  // The identifier no longer names anything here, and nothing will arrive for it.
  void forget(EntityId);

  // The acceptor has taken one more of the initiator's changes.
  std::uint64_t taken() { return ++taken_; }

  std::size_t size() const { return latest_.size(); }
  // Forgets everything, as a closed log does.
  void clear();

 private:
  void compact();

  Out& out_;
  bool const decides_;
  std::uint64_t acknowledged_ = 0;
  std::uint64_t taken_ = 0;
  // The number of each place's latest unacknowledged change.
  std::map<Place, std::uint64_t> latest_;
  // The same, in the order written, with a place's older entries left standing until they come
  // to the front. So acknowledging takes time for what it covers, not for all that is kept.
  std::deque<std::pair<std::uint64_t, Place>> inOrder_;
  Watch* watch_ = nullptr;
};

}  // namespace Kox::NboAttrLog
