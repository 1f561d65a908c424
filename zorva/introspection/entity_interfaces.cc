/*
 * Implements generic access to entities: an attribute request is matched against the entity type's
 * own table, and what is not found there goes to the base type's interface. Changes run the other
 * way, from the entity to onAttribute(), at once or later through deliverPending(). attach() must
 * run in the most derived constructor before anything uses the adapter, and the first destructor
 * to run detaches it.
 */
#include "zorva/introspection/entity_interfaces.h"

#include "zorva/introspection/generic_adapter.h"
#include "zorva/introspection/row_operations.h"

namespace Zorva {

using Kox::AttributeId;
using Kox::GenericIf;
using Kox::Ptr;

namespace {

template <class T>
Ptr<GenericIf> constructNamed(Ptr<GenericIf const> const& list, Ptr<T> (*factory)(Kox::Name)) {
  Kox::ArgumentReader arguments(list.ptr());
  auto name = arguments.next<Kox::Name>("name");
  // The list is read to its end before the factory runs, so an error raised while reading creates
  // no entity.
  arguments.finish(shortNameOf<T>);
  return Kox::genericValue(factory(std::move(name)));
}

}  // namespace

Ptr<GenericIf> Config::GenericIf_::genericIfListConstructor(Ptr<GenericIf const> const& list) {
  return constructNamed(list, configFactory);
}

Ptr<GenericIf> Dir::GenericIf_::genericIfListConstructor(Ptr<GenericIf const> const& list) {
  return constructNamed(list, dirFactory);
}

void AdaptedIf::hasNotificationActiveIs(bool active) {
  if (active == hasNotificationActive()) return;
  GenericIfEntity::hasNotificationActiveIs(active);
  adapter_->hasNotificationActiveIs(active);
}

GenericIf::AttributeIteratorConst AdaptedIf::attributeIteratorConst(AttributeId id) const {
  std::unique_ptr<Cursor> found = cursor(id, nullptr);
  if (!found) return GenericIfEntity::attributeIteratorConst(id);
  return {this, id, std::move(found)};
}

GenericIf::AttributeIteratorConst AdaptedIf::attributeIteratorKeyConst(
    AttributeId id, Ptr<GenericIf const> const& key) const {
  // Passing the address, even of a null key, asks for a lookup; the null pointer above asks for
  // the first member.
  std::unique_ptr<Cursor> found = cursor(id, &key);
  if (!found) return GenericIfEntity::attributeIteratorKeyConst(id, key);
  return {this, id, std::move(found)};
}

template <class T>
void EntityIf<T>::attach() {
  auto* const self = static_cast<typename T::GenericIf_*>(this);
  this->adapter_ = GenericIf_Adapter_::GenericIf_Adapter_Is(EntityIf::obj(), self);
}

template <class T>
EntityIf<T>::~EntityIf() {
  if (!this->adapter_) return;  // The derived part has let go of it.
  adapter().detach();
  // Clearing it makes the destructors of the base interfaces, which run next, return early instead
  // of casting the adapter to their own type.
  this->adapter_ = nullptr;
}

template <class T>
GenericAdapter<T>& EntityIf<T>::adapter() const {
  return static_cast<GenericIf_Adapter_&>(*this->adapter_);
}

template <class T>
void EntityIf<T>::notifierIs(Ptr<Kox::PtrInterface const> const& object) {
  auto const* const fitting = dynamic_cast<T const*>(object.ptr());
  adapter().notifierIs(fitting);
  this->hold(object, fitting != nullptr);
}

template <class T>
void EntityIf<T>::koxDoZombieReactors(bool zombie) {
  if (zombie == this->koxMarkedForDeletion()) return;
  adapter().koxDoZombieReactors(zombie);
  this->koxMarkedForDeletionIs(zombie);
}

template <class T>
Ptr<GenericIf> EntityIf<T>::clone() {
  return Kox::make<typename T::GenericIf_>(obj(), this->isConst());
}

template <class T>
Ptr<GenericIf> EntityIf<T>::attributeOp(GenericIf::AttributeOp const& op,
                                        Ptr<GenericIf const> const& index,
                                        Ptr<GenericIf> const& value) {
  Kox::AttributeRequest const request(*this, op, index, value);
  T& target = this->required(EntityIf::obj());
  if constexpr (isMember<T>) {
    if (op.attributeId() == Kox::FrameworkAttr::fwkKey) {
      return request.readOnly("fwkKey", target.fwkKey());
    }
  }
  Ptr<GenericIf> result;
  bool const isOwn = withAttribute<T>(op.attributeId(), [&]<class Row>(Row row) {
    if constexpr (Row::isCollection) {
      result = collectionOp(row, target, request);
    } else {
      result = scalarOp(row, target, request);
    }
  });
  // Decided by the match and not by the result, so that a null answer from an own attribute is not
  // taken for a missing one.
  if (!isOwn) return Base::attributeOp(op, index, value);
  return result;
}

template <class T>
std::unique_ptr<GenericIf::Cursor> EntityIf<T>::cursor(AttributeId id,
                                                       Ptr<GenericIf const> const* key) const {
  T const& target = this->required(obj());
  std::unique_ptr<GenericIf::Cursor> result;
  withAttribute<T>(id, [&]<class Row>(Row) {
    if constexpr (Row::isCollection) result = cursorIn<Row>(target, key);
  });
  // An own attribute that is no collection also goes on to the base. At the root there is nothing
  // to call, as AdaptedIf's cursor() is pure virtual.
  if constexpr (isDerived<T>) {
    if (!result) return Base::cursor(id, key);
  }
  return result;
}

template <class T>
void EntityIf<T>::deliverPending(AttributeId pending) {
  Base::deliverPending(pending);
  // Both constants select all rows; `everything` also reports collections in which no change was
  // counted.
  bool const evenUnchanged = pending == GenericIf::everything;
  bool const all = evenUnchanged || pending == GenericIf::allAttributes;
  forEachAttribute<T>([&]<class Row>(Row) {
    if constexpr (Row::changes && Row::id != Kox::FrameworkAttr::isNondestructing) {
      if (!all && pending != Row::id) return;
      this->redispatch(Row::id, [&] { this->template deliver<Row>(evenUnchanged); });
    }
  });
}

template <class T>
template <class Row>
void EntityIf<T>::deliver([[maybe_unused]] bool evenUnchanged) {
  if constexpr (Row::isCollection) {
    typename Row::Key const key = reactor().*Row::lastKey;
    // Key and count are taken out first, because memberChanged() writes the key again and hands
    // the count on for a possible new deferral.
    unsigned const changes = std::exchange(reactor().*Row::pendingCount, 0);
    // Only the last key is kept, so changes to keys 2, 5 and 9 leave a count of 3 and give one
    // notice without a key. A single change names its key, and a count of 0 gives no notice.
    if (evenUnchanged || changes > 1) {
      this->onAttribute(Row::id);
    } else if (changes == 1) {
      memberChanged<Row::id>(key);
    }
  } else {
    this->changed(Row::id);
  }
}

// These have to follow the bodies above, as an instantiation covers only members already defined.
template class EntityIf<Config>;
template class EntityIf<Dir>;
template class EntityIf<Test>;
template class EntityIf<Script>;
template class EntityIf<Suite>;
template class EntityIf<Suite::Node>;
template class EntityIf<Test::Run>;
template class EntityIf<Script::Run>;
template class EntityIf<Suite::Run>;

}  // namespace Zorva
