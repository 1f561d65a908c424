#include "kox/core/ptr_interface.h"

#include <vector>

#include "kox/core/exception.h"

namespace Kox {
namespace {

constexpr unsigned maxDestructionDepth = 32;

// The destructions under way in this thread. The work list lives in the outermost one's frame, so
// that objects can still be released while the thread's own storage is being torn down.
struct Destructions {
  unsigned depth;
  std::vector<PtrInterface const*>* waiting;
};
thread_local Destructions destructions;

bool postpone(Destructions const& running, PtrInterface const* object) noexcept {
  try {
    running.waiting->push_back(object);
    return true;
  } catch (std::bad_alloc const&) {
    return false;  // Going deeper is all that is left.
  }
}

PtrInterface const* takeWaiting(Destructions const& running) noexcept {
  if (!running.waiting || running.waiting->empty()) return nullptr;
  PtrInterface const* const object = running.waiting->back();
  running.waiting->pop_back();
  return object;
}

}  // namespace

bool VFPtrInterface::enableThreadSafePointers = false;

unsigned PtrInterface::auditErrors(unsigned scope) const {
  return static_cast<std::int32_t>(scope) < 0 ? 0 : koxAuditErrors(scope);
}

void PtrInterface::isNondestructingIs(bool nondestructing) {
  bool const needsTopBits = references() > ~topByteMask - spareCounts;
  if (nondestructing && needsTopBits && references() < nondestructingBits) {
    throwRangeException("too many references for a nondestructing object");
  }
  referencesInc();
  wordBitsIs(nondestructingBits, nondestructing);
  referencesDec();
}

void PtrInterface::handleZeroRef() const noexcept {
  wordBitsIs(dyingBit, true);
  Destructions& running = destructions;
  if (running.depth > 0) {
    if (running.depth >= maxDestructionDepth && postpone(running, this)) return;
    ++running.depth;
    destroy();
    --running.depth;
    return;
  }

  std::vector<PtrInterface const*> waiting;
  running = {1, &waiting};
  destroy();
  while (PtrInterface const* const next = takeWaiting(running)) next->destroy();
  running = {};
}

bool PtrInterface::endWaitingHolder() const noexcept {
  PtrInterface const* const next = references() == 0 ? nullptr : takeWaiting(destructions);
  if (next) next->destroy();
  return next != nullptr;
}

void PtrInterface::destroy() const noexcept {
  try {
    // It may have been taken back while it waited on the work list.
    if (references() == 0) const_cast<PtrInterface*>(this)->zeroReferencesIs(true);
  } catch (...) {
    // A release has no way to report a failure, and the object must end all the same.
  }
  if (references() == 0) {
    delete this;
  } else {
    wordBitsIs(dyingBit, false);
  }
}

}  // namespace Kox
