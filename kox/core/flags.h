#pragma once

#include "kox/core/cxx20.h"

#include <cstdint>

namespace Kox {

// The bits of a reactor's flag word. All but `wasRegistered` and `forwardsVirtually` concern stream
// adapters only.
struct Flag {
  // Local changes may not be sent to the peer.
  static constexpr std::uint32_t readOnlyOutbound = 0x4;
  // The peer may not change the entity.
  static constexpr std::uint32_t readOnlyInbound = 0x8;
  // The change being notified came from the peer, and must not go back to it.
  static constexpr std::uint32_t applyingInbound = 0x10;
  // The member is swept at the end of a transfer unless that transfer announces it.
  static constexpr std::uint32_t marked = 0x20;
  static constexpr std::uint32_t holdsEntityWeakly = 0x40;
  static constexpr std::uint32_t outputHeld = 0x100;
  // A reactor that forwards to an owner calls the owner's most derived override next, not the
  // callback of the owner's own class. The call takes the bit off.
  static constexpr std::uint32_t forwardsVirtually = 0x200;
  // Three bits for the adapter's creator. No member inherits the first, and only a member that its
  // type object attaches inherits the other two.
  static constexpr std::uint32_t neverInherited = 0x400;
  static constexpr std::uint32_t seldomInherited = 0x800 | 0x1000;
  static constexpr std::uint32_t changingSyncMode = 0x2000;
  // The reactor was registered when its notification was switched off.
  static constexpr std::uint32_t wasRegistered = 0x80000;
  // The adapter has no flow: it writes a change at once when there is room.
  static constexpr std::uint32_t immediateMode = 0x100000;
  // The peer knows the adapter's identifier.
  static constexpr std::uint32_t announced = 0x200000;
  static constexpr std::uint32_t resuming = 0x400000;
  // The adapter's first full transfer has been asked for.
  static constexpr std::uint32_t transferScheduled = 0x1000000;
  // A member that has an adapter already is not announced again.
  static constexpr std::uint32_t noReannouncement = 0x2000000;
  static constexpr std::uint32_t outputAllowed = 0x4000000;
  // Every change waits for the flow, even when there is room.
  static constexpr std::uint32_t alwaysDefer = 0x8000000;

  static constexpr std::uint32_t readOnlyBits = readOnlyOutbound | readOnlyInbound;
  // The flags that a host may give to a Link.
  static constexpr std::uint32_t hostBits = readOnlyBits | alwaysDefer;
  // The adapter's own state, which no flag set that is passed in can change.
  static constexpr std::uint32_t stateBits =
      immediateMode | announced | resuming | transferScheduled | outputAllowed;
};

// A flag word. Programs know it as PtrInterface::NotifieeConst::Kox_BitSet.
class FlagSet {
 public:
  constexpr FlagSet(std::uint32_t bits = 0) : bits_(bits) {}

  static constexpr std::uint32_t notificationBitMask() { return ~Flag::stateBits; }

  constexpr std::uint32_t value() const { return bits_; }
  constexpr bool hasAny(std::uint32_t bits) const { return (bits_ & bits) != 0; }
  constexpr void set(std::uint32_t bits, bool on = true) {
    bits_ = on ? bits_ | bits : bits_ & ~bits;
  }
  constexpr void clear(std::uint32_t bits) { set(bits, false); }
  // Replaces every bit but the state bits.
  constexpr void notificationFlagsIs(FlagSet flags) {
    bits_ = (bits_ & Flag::stateBits) | (flags.bits_ & notificationBitMask());
  }

  constexpr bool operator==(FlagSet const&) const = default;

 private:
  std::uint32_t bits_;
};

}  // namespace Kox
