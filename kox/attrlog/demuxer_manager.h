#pragma once

#include <mutex>
#include <vector>

#include "kox/attrlog/demuxer.h"

namespace Kox {
namespace NboAttrLog {

// Knows every demuxer of the process, without holding any. It may be used from any thread.
class DemuxerManager {
 public:
  // Walks the demuxers that there were when it was made, and holds them.
  class NboDemuxerIterator {
   public:
    explicit operator bool() const { return position_ < demuxers_.size(); }
    Demuxer* operator->() const { return demuxers_[position_].ptr(); }
    NboDemuxerIterator& operator++() {
      ++position_;
      return *this;
    }

   private:
    friend DemuxerManager;

    std::vector<Ptr<Demuxer>> demuxers_;
    std::size_t position_ = 0;
  };

  // The demuxers of the calling thread. Another thread's could be in use at this moment.
  NboDemuxerIterator nboDemuxerIterator() const;

 private:
  friend Demuxer;

  void add(Demuxer&);
  void remove(Demuxer&);

  mutable std::mutex mutex_;
  std::vector<Demuxer*> demuxers_;
};

}  // namespace NboAttrLog

NboAttrLog::DemuxerManager& globalNboAttrLogDemuxerManager();

}  // namespace Kox
