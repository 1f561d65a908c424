#pragma once

#include "kox/entity/entity.h"

namespace Kox {

// Replicates one entity over one attribute log. Its reactor is told of a change before all others.
class Entity::KoxNboAttrLogSa : public PtrInterface::Notifiee {
 public:
  bool isStreamAdapter() const override { return true; }
};

}  // namespace Kox
