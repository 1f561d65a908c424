#pragma once

#include "kox/core/cxx20.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>

namespace Kox {

class KoxType;

// The number of an attribute, the same in notifications, the registry and the attribute log.
using AttributeId = std::int32_t;

// The attributes that Kox itself gives to every entity.
struct FrameworkAttr {
  static constexpr AttributeId fwkKey = 0;
  static constexpr AttributeId name = 1;
  static constexpr AttributeId zeroReferences = 5;
  static constexpr AttributeId isNondestructing = 6;
  static constexpr AttributeId koxHasAttrLogInterface = 154;
};

// A count word and the way it is changed. Objects and shared texts both start with one.
class VFPtrInterface {
 public:
  // Makes every count change atomic. Set it before a second thread touches a counted object.
  // It covers counts only: entities, collections and links are still used by one thread at a time.
  static bool enableThreadSafePointers;

  static void* operator new(std::size_t size) { return ::operator new(size); }
  static void operator delete(void* memory, std::size_t) noexcept { ::operator delete(memory); }

  VFPtrInterface(VFPtrInterface const&) = delete;
  VFPtrInterface& operator=(VFPtrInterface const&) = delete;

  // Takes one count, whatever the argument.
  void referencesInc(unsigned = 1) const noexcept {
    if (enableThreadSafePointers) [[unlikely]] {
      std::atomic_ref(word_).fetch_add(1, std::memory_order_relaxed);
    } else {
      ++word_;
    }
  }

  std::uint32_t countWord() const noexcept {
    return std::atomic_ref(word_).load(std::memory_order_relaxed);
  }

 protected:
  VFPtrInterface() = default;
  ~VFPtrInterface() = default;

  std::uint32_t atomicDec() const noexcept {
    return std::atomic_ref(word_).fetch_sub(1, std::memory_order_acq_rel) - 1;
  }

  mutable std::uint32_t word_ = 1;
};

// The base of every counted object. It is born with one count, which belongs to its creator:
// `make<T>()` hands that count to the Ptr it returns.
class PtrInterface : public VFPtrInterface {
 public:
  class NotifieeConst;
  class Notifiee;

  // The parts of the count word.
  static constexpr std::uint32_t countMask = 0x1fffffff;
  static constexpr std::uint32_t nondestructingBits = 0x1f000000;
  static constexpr std::uint32_t topByteMask = 0xff000000;
  static constexpr std::uint32_t notificationActiveBit = 1U << 29;
  static constexpr std::uint32_t dyingBit = 1U << 30;
  static constexpr std::uint32_t markedForDeletionBit = 1U << 31;

  virtual void hasNotificationActiveIs(bool active) { wordBitsIs(notificationActiveBit, active); }
  virtual unsigned koxAuditErrors(unsigned) const { return 0; }
  virtual unsigned auditErrors(unsigned scope) const;
  // A nondestructing object outlives its last reference. Ending that state may destroy it. The
  // state takes the count's top bits, so with about 2^24 references it raises RangeException.
  virtual void isNondestructingIs(bool nondestructing);
  // Called once the last reference has gone, while the object is still whole.
  virtual void zeroReferencesIs(bool) {}
  // The type object of the object's class, or of the nearest base that has one. Never null.
  virtual KoxType* fwkType() const { return _fwkType(); }
  static KoxType* _fwkType();
  virtual ~PtrInterface() = default;

  // Drops one count, whatever the argument, and answers what is left. At zero the object ends.
  unsigned referencesDec(unsigned = 1) const noexcept {
    std::uint32_t const word = enableThreadSafePointers ? atomicDec() : --word_;
    std::uint32_t const left = word & (countMask | dyingBit);
    if (left == 0) [[unlikely]] {
      handleZeroRef();
    }
    return left;
  }

  unsigned references() const noexcept { return countWord() & countMask; }
  // Whether the count is close to overflowing. What is left is for passing use only.
  bool isCountNearlyFull() const noexcept { return references() > countMask - spareCounts; }
  bool hasNotificationActive() const noexcept { return countWord() & notificationActiveBit; }
  bool isNondestructing() const noexcept {
    return (countWord() & topByteMask) == nondestructingBits;
  }
  // True from the loss of the last reference on. Counts may still be taken, but not kept.
  bool isDying() const noexcept { return countWord() & dyingBit; }
  bool koxMarkedForDeletion() const noexcept { return countWord() & markedForDeletionBit; }
  void koxMarkedForDeletionIs(bool marked) const noexcept {
    wordBitsIs(markedForDeletionBit, marked);
  }

  // Ends an object that has no references. Deeply nested destructions wait on a work list, which
  // the outermost release empties before it returns. An object that gains a lasting reference
  // during `zeroReferencesIs` lives on.
  void handleZeroRef() const noexcept;
  // For a destructor that has let others count this object. One of them may have been released and
  // be waiting on the work list, with its count. While counts remain, each call ends one waiting
  // object and answers true.
  bool endWaitingHolder() const noexcept;

 protected:
  PtrInterface() = default;

  void wordBitsIs(std::uint32_t bits, bool set) const noexcept {
    word_ = set ? word_ | bits : word_ & ~bits;
  }

 private:
  static constexpr std::uint32_t spareCounts = 0x10000;

  // The head of the chain of weak reactors, in the classes that keep one.
  virtual NotifieeConst** weakReactors() const { return nullptr; }

  void destroy() const noexcept;
};

}  // namespace Kox
