#include "kox/core/ptr_interface.h"

#include <vector>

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

}  // namespace

bool VFPtrInterface::enableThreadSafePointers = false;

unsigned PtrInterface::auditErrors(unsigned scope) const {
  return static_cast<std::int32_t>(scope) < 0 ? 0 : koxAuditErrors(scope);
}

void PtrInterface::isNondestructingIs(bool nondestructing) {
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
  while (!waiting.empty()) {
    PtrInterface const* const next = waiting.back();
    waiting.pop_back();
    next->destroy();
  }
  running = {};
}

void PtrInterface::destroy() const noexcept {
  try {
    const_cast<PtrInterface*>(this)->zeroReferencesIs(true);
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
