#include "kox/attrlog/demuxer_manager.h"

namespace Kox {

using NboAttrLog::DemuxerManager;

DemuxerManager::NboDemuxerIterator DemuxerManager::nboDemuxerIterator() const {
  NboDemuxerIterator it;
  std::scoped_lock const lock(mutex_);
  for (Demuxer* const demuxer : demuxers_) {
    if (demuxer->thread() == std::this_thread::get_id() && !demuxer->isDying()) {
      it.demuxers_.emplace_back(demuxer);
    }
  }
  return it;
}

void DemuxerManager::add(Demuxer& demuxer) {
  std::scoped_lock const lock(mutex_);
  demuxers_.push_back(&demuxer);
}

void DemuxerManager::remove(Demuxer& demuxer) {
  std::scoped_lock const lock(mutex_);
  std::erase(demuxers_, &demuxer);
}

DemuxerManager& globalNboAttrLogDemuxerManager() {
  static auto* const manager = new DemuxerManager;  // Outlives the links that are statics too.
  return *manager;
}

}  // namespace Kox
