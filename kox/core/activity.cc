#include "kox/core/activity.h"

namespace Kox {

void ActivityConfig::runPending() {
  Ptr<ActivityConfig> const self(this);  // A callback may drop the last other reference.
  while (!idle()) {
    ActivitySm& next = *waiting_.front();
    next.leave();
    next.reactor_.handleNotification(this);
  }
}

void ActivitySm::schedule() {
  if (!place_) place_ = activity_->waiting_.insert(activity_->waiting_.end(), this);
}

void ActivitySm::leave() noexcept {
  if (place_) activity_->waiting_.erase(*place_);
  place_.reset();
}

}  // namespace Kox
