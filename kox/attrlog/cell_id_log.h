/*
 * Writes a cell identifier to an outgoing log as one word and returns it for chaining.
 */
#pragma once

#include "cell/cell_id.h"
#include "kox/attrlog/out.h"

namespace Cell {

inline Kox::Ptr<Kox::NboAttrLog::Out> const& operator<<(Kox::Ptr<Kox::NboAttrLog::Out> const& out,
                                                        CellId id) {
  out->nextWordIs(id.value());
  return out;
}

}  // namespace Cell
