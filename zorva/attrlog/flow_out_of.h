// What a stream adapter of one entity type still owes: a bit per attribute and a set of keys per
// collection.
#pragma once

#include <cstdint>
#include <limits>
#include <tuple>
#include <variant>

#include "kox/attrlog/stream_adapter.h"
#include "zorva/model/attributes.h"

namespace Zorva {

// One bit for each of T's own attributes that can change, in table order. For a collection it says
// that the full pass is done; for the others, that the value must still be sent.
template <class T>
class DirtyBits {
  using Word = std::uint32_t;
  static_assert(changingCount<T> <= std::numeric_limits<Word>::digits,
                "a type's changing attributes must fit its dirty-bit word, one bit each");

 public:
  // Everything from `resumeId` on is owed.
  explicit DirtyBits(Kox::AttributeId resumeId) {
    forEachAttribute<T>([&](auto row) {
      bool const owed = static_cast<std::uint32_t>(resumeId) <= static_cast<std::uint32_t>(row.id);
      if (row.changes) set(row.id, owed != row.isCollection);
    });
  }

  Word value() const { return word_; }
  bool test(Kox::AttributeId id) const { return (word_ & bitOf(id)) != 0; }
  void set(Kox::AttributeId id, bool on) { word_ = on ? word_ | bitOf(id) : word_ & ~bitOf(id); }
  bool owesAnything() const {
    return word_ != DirtyBits(Kox::NboAttrLog::FlowOut::owesNothing).word_;
  }

 private:
  static constexpr Word bitOf(Kox::AttributeId id) { return Word{1} << changingPositionOf<T>(id); }

  Word word_ = 0;
};

// The same with a setter for each bit by name. Each entity type specialises it.
template <class T>
struct NamedDirtyBits;

// The set that holds a row's dirty keys, in the order of the collection itself.
template <class Row>
struct DirtyKeysFor {
  using Type = std::monostate;
};
template <class Row>
requires(Row::isCollection) struct DirtyKeysFor<Row> {
  using Type = Kox::NboAttrLog::KeySet<typename Row::Key,
                                       std::is_base_of_v<Kox::RbTreeMapGeneric, typename Row::Map>>;
};

template <class T, Kox::AttributeId Id>
using DirtyKeys = typename DirtyKeysFor<RowOf<T, Id>>::Type;

template <class... Rows>
std::tuple<typename DirtyKeysFor<Rows>::Type...> dirtyKeySets(std::tuple<Rows...> const&);

// T's part of a flow, on top of its base type's.
template <class T>
class FlowOutOf : public TypeInfo<T>::Base::KoxNboAttrLogSa::FlowOut {
  using BaseFlow = typename TypeInfo<T>::Base::KoxNboAttrLogSa::FlowOut;

 public:
  FlowOutOf(Kox::Ptr<Kox::NboAttrLog::Out> const& out,
            Kox::Ptr<Kox::Entity::KoxNboAttrLogSa> const& adapter,
            Kox::ConnectDesc const& description, bool dirtyKeysOnly, Kox::AttributeId resumeId)
      : BaseFlow(out, adapter, description, dirtyKeysOnly, resumeId), bits_(resumeId) {}

  bool hasDirtyAttributes() const override {
    return BaseFlow::hasDirtyAttributes() || bits_.owesAnything() ||
           anyAttribute<T>([this]<class Row>(Row) {
             if constexpr (Row::isCollection) {
               return !std::get<positionOf<T>(Row::id)>(keys_).empty();
             }
             return false;
           });
  }

  NamedDirtyBits<T>& bits() { return bits_; }
  template <Kox::AttributeId Id>
  DirtyKeys<T, Id>& keys() {
    return std::get<positionOf<T>(Id)>(keys_);
  }

 private:
  NamedDirtyBits<T> bits_;
  decltype(dirtyKeySets(attributesOf<T>)) keys_;
};

}  // namespace Zorva
