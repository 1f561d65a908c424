// What the initiator keeps and asks to decide whether one of the acceptor's changes crossed one of
// its own. Kox::NboAttrLog::Crossings gives the rule.
#pragma once

#include <cstdint>
#include <string>

#include "kox/attrlog/demuxer.h"
#include "zorva/attrlog/sending.h"
#include "zorva/attrlog/stream_adapter_of.h"

namespace Zorva {

using Place = Kox::NboAttrLog::Crossings::Place;

// A key of any collection as a place's key.
template <class Key>
std::string placeKey(Key const& key) {
  if constexpr (std::is_base_of_v<Kox::String8, Key>) {
    return std::string(key.view());
  } else {
    std::uint32_t number;
    if constexpr (std::is_same_v<Key, ArgIndex>) {
      number = key.value();
    } else {
      number = key;
    }
    return {reinterpret_cast<char const*>(&number), sizeof number};
  }
}

// The initiator has written the latest change of that place.
inline void noteWritten(Adapter& adapter, Place place) {
  if (Kox::NboAttrLog::Demuxer* const demuxer = adapter.streamDemuxer()) {
    demuxer->crossings().written(std::move(place));
  }
}

// This end has made a change of the place that its flow is to write.
inline void noteMade(Adapter& adapter, Place const& place) {
  if (Kox::NboAttrLog::Demuxer* const demuxer = adapter.streamDemuxer()) {
    demuxer->crossings().made(place);
  }
}

// Makes a change, and answers whether this end has made a change of that key of the row's
// collection meanwhile that the peer is to take.
template <class Row, class T, class Change>
bool changesKey(StreamAdapterOf<T>& adapter, typename Row::Key const& key, Change const& change) {
  Kox::NboAttrLog::Demuxer* const demuxer = adapter.streamDemuxer();
  if (!demuxer) return change(), false;
  Kox::NboAttrLog::Crossings::Watch const watch(demuxer->crossings(),
                                                {adapter.entityId(), Row::id, placeKey(key)});
  change();
  return watch.sawChange();
}

// Whether the flow still owes the peer the row's attribute.
template <class Row, class T>
bool owes(StreamAdapterOf<T> const& adapter) {
  auto* const flow = adapter.ownFlow();
  // A text that is half sent keeps its bit until its last chunk has gone.
  return flow && (flow->fullTransferFollows() || flow->bits().test(Row::id));
}

// Whether the flow still owes the peer that key of the row's collection.
template <class Row, class T>
bool owes(StreamAdapterOf<T> const& adapter, typename Row::Key const& key) {
  using Kox::NboAttrLog::FlowOut;
  auto* const flow = adapter.ownFlow();
  if (!flow) return false;
  if (flow->fullTransferFollows() || flow->template keys<Row::id>().has(key)) return true;
  bool const passIsOwed =
      !flow->bits().test(Row::id) && (flow->koxDataBits() & FlowOut::noFullPass) == 0;
  if (!passIsOwed) return false;
  // A pass that has not begun owes every key. One that has sends the members from its bookmark
  // on, and has settled the rest at its begin marker. An empty key from the bookmark on passes for
  // owed, which no caller tells apart: the acceptor asks only of keys that hold members, and at the
  // initiator the begin marker is not yet acknowledged when anything of the acceptor's for that
  // collection arrives.
  auto const* const bookmark = flow->template bookmarkIn<typename Row::Key>(Row::id);
  return !bookmark || !Row::Map::ordersBefore(key, *bookmark);
}

// Whether the member under that key of the row's collection is one whose identifier the peer
// answered unknown for, and that this end is yet to announce afresh: it still owes the key.
template <class Row, class T>
bool announcesAgain(StreamAdapterOf<T> const& adapter, typename Row::Key const& key) {
  if constexpr (Row::kind == Kind::owned) {
    auto* const member = (adapter.entity()->*Row::map)()[key];
    return member && adapter.streamDemuxer()->announcer().owes(*member);
  } else {
    return false;
  }
}

// At the initiator: whether a change of the row's attribute, or of one of its keys, that the
// acceptor sent crossed one of this end's. Then this end's change stands, and the acceptor's is
// skipped. Always false at the acceptor, which takes every change of the initiator's.
template <class Row, class T, class... Key>
bool crossesOwn(StreamAdapterOf<T> const& adapter, Key const&... key) {
  Kox::NboAttrLog::Demuxer* const demuxer = adapter.streamDemuxer();
  if (!demuxer || !demuxer->crossings().decides()) return false;
  if (owes<Row>(adapter, key...)) return true;
  auto const& crossings = demuxer->crossings();
  if constexpr (sizeof...(Key) == 0) {
    return crossings.isUnacknowledged({adapter.entityId(), Row::id});
  } else {
    return announcesAgain<Row>(adapter, key...) ||
           crossings.isUnacknowledged({adapter.entityId(), Row::id, placeKey(key...)}) ||
           crossings.isUnacknowledged({adapter.entityId(), Row::id, {}, true});
  }
}

}  // namespace Zorva
