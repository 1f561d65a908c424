/*
 * Records each change under the log's running count and drops it once the peer's count covers it.
 * A map holds the latest number for each place, and a queue holds the numbers in writing order.
 * Places written again or forgotten leave stale queue entries, known by a number that no longer
 * matches the map.
 */
#include "kox/attrlog/crossings.h"

#include <limits>

#include "kox/attrlog/out.h"
#include "kox/core/strep.h"

namespace Kox::NboAttrLog {

void Crossings::made(Place const& place) {
  if (watch_ && watch_->place_ == place) watch_->sawChange_ = true;
}

void Crossings::written(Place place) {
  made(place);
  if (!decides_) return;
  // The count must already include this change, since acknowledged() compares it inclusively.
  std::uint64_t const number = out_.changesWritten();
  latest_.insert_or_assign(place, number);
  inOrder_.emplace_back(number, std::move(place));
  // A place changed again and again leaves one entry that counts, and the others wait at most
  // until there are as many again.
  if (inOrder_.size() > 2 * latest_.size() + 64) compact();
}

void Crossings::acknowledged(std::uint64_t changes) {
  if (changes < acknowledged_ || changes > out_.changesWritten()) {
    throwMalformed(format("the acceptor acknowledged %llu changes of %llu, after %llu",
                          static_cast<unsigned long long>(changes),
                          static_cast<unsigned long long>(out_.changesWritten()),
                          static_cast<unsigned long long>(acknowledged_)));
  }
  acknowledged_ = changes;
  while (!inOrder_.empty() && inOrder_.front().first <= acknowledged_) {
    auto const found = latest_.find(inOrder_.front().second);
    // An older entry must not erase a newer change: for a place written as 3 and again as 7, a
    // count of 5 pops the 3 and leaves the 7 unacknowledged.
    if (found != latest_.end() && found->second == inOrder_.front().first) latest_.erase(found);
    inOrder_.pop_front();
  }
}

bool Crossings::isUnacknowledged(Place const& place) const {
  if (!decides_) return false;
  auto const found = latest_.find(place);
  return found != latest_.end() && found->second > acknowledged_;
}

void Crossings::forget(EntityId id) {
  if (latest_.empty()) return;
  // An empty key sorts first, so this finds the entity's lowest place.
  auto const first = latest_.lower_bound(Place(id, std::numeric_limits<AttributeId>::min()));
  auto last = first;
  while (last != latest_.end() && last->first.entity == id) ++last;
  latest_.erase(first, last);
}

void Crossings::clear() {
  latest_.clear();
  inOrder_.clear();
}

void Crossings::compact() {
  std::erase_if(inOrder_, [this](auto const& entry) {
    auto const found = latest_.find(entry.second);
    return found == latest_.end() || found->second != entry.first;
  });
}

}  // namespace Kox::NboAttrLog
