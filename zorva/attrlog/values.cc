#include "zorva/attrlog/values.h"

#include "kox/attrlog/demuxer.h"

namespace Zorva {

ArgIndex::ArgIndex(Kox::NboAttrLog::In* in, Kox::StreamBogon) : value_(in->nextU32()) {}

void noteReferredHere(Kox::Ptr<Kox::NboAttrLog::Out> const& out, Kox::Entity* referred) {
  Kox::NboAttrLog::Demuxer const* const demuxer = out ? out->demuxer() : nullptr;
  if (referred && demuxer) demuxer->noteReferredHere(*referred);
}

}  // namespace Zorva
