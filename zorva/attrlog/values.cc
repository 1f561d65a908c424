/*
 * Reads an ArgIndex from a log as one unsigned 32-bit number.
 */
#include "zorva/attrlog/values.h"

namespace Zorva {

ArgIndex::ArgIndex(Kox::NboAttrLog::In* in, Kox::StreamBogon) : value_(in->nextU32()) {}

}  // namespace Zorva
