// The operations of Entity that know about stream adapters.
#include "kox/attrlog/stream_adapter.h"

namespace Kox {

bool Entity::NotifieeConst::belongsToStreamAdapter() const {
  return dynamic_cast<KoxNboAttrLogSa const*>(koxReactor().ptr()) != nullptr;
}

}  // namespace Kox
