#include "kox/reflection/generic_if.h"

#include <limits>
#include <string_view>

#include "kox/core/scope_guard.h"
#include "kox/core/strep.h"
#include "kox/reflection/attribute_request.h"
#include "kox/reflection/kox_type.h"

namespace Kox {

using Iterator = GenericIf::AttributeIteratorConst;

AttributeId GenericIf::attributeNamed(std::string_view name) const {
  KoxAttr const* const attribute = type()->type_Attr()->find(name);
  if (!attribute) refuseAttribute(valueToStrep(name));
  return attribute->attributeId();
}

String8 GenericIf::attributeString(AttributeId id) const {
  KoxAttr const* const attribute = type()->type_Attr()->find(id);
  if (!attribute) refuseAttribute(format("%d", id));
  return attribute->name();
}

Ptr<GenericIf> GenericIf::attributeOp(AttributeOp const& op, Ptr<GenericIf const> const&,
                                      Ptr<GenericIf> const&) {
  AttributeRequest::checkConst(*this, op);
  refuseAttribute(format("%d", op.attributeId()));
}

void GenericIf::refuseAttribute(String8 const& attribute) const {
  throwUnknownAttrException(attribute + " of " + type()->name());
}

Iterator GenericIf::attributeIteratorConst(AttributeId id) const {
  throwOpNotSupportedException(attributeString(id), AttributeOp::opGet, true);
}

Iterator GenericIf::attributeIteratorKeyConst(AttributeId id, Ptr<GenericIf const> const&) const {
  return GenericIf::attributeIteratorConst(id);
}

Ptr<GenericIf> GenericIf::attributeIterator_iterObj(Iterator const& it) {
  return attributeIterator_nonNull(it) ? it.cursor_->member(isConst_) : nullptr;
}
Ptr<GenericIf const> GenericIf::attributeIterator_iterObj(Iterator const& it) const {
  return const_cast<GenericIf*>(this)->attributeIterator_iterObj(it);
}
void GenericIf::attributeIterator_iterInc(Iterator const& it) const {
  if (attributeIterator_nonNull(it)) it.cursor_->advance();
}
Ptr<GenericIf const> GenericIf::attributeIterator_iterKey(Iterator const& it) const {
  return attributeIterator_nonNull(it) ? it.cursor_->key() : nullptr;
}
std::unique_ptr<GenericIf::Cursor> GenericIf::attributeIterator_iterClone(
    Iterator const& it) const {
  return it.cursor_ ? it.cursor_->clone() : nullptr;
}
bool GenericIf::attributeIterator_nonNull(Iterator const& it) const {
  return it.cursor_ && it.cursor_->onMember();
}
void GenericIf::attributeIterator_iterDel(Iterator const& it) const { it.cursor_.reset(); }

void GenericIf::activityIs(Ptr<ActivityConfig> const& activity) {
  actsm_ = activity ? std::make_unique<ActivitySm>(activity, *this) : nullptr;
  if (pendingAttributeId == 0) return;
  actsm_ ? actsm_->schedule() : handleNotification(nullptr);
}

void GenericIf::onAttribute(AttributeId id, Ptr<GenericIf const> const& key) {
  if (Ptr<Client> const client = client_) client->onAttribute(*this, id, key);
}

void GenericIf::onNotificationException(AttributeId id) {
  if (Ptr<Client> const client = client_) client->onNotificationException(*this, id);
}

bool GenericIf::koxOnAttribute(AttributeId id, std::uint8_t* pendingCount) {
  // This change overwrites the key of any that waits, so it must be counted with them.
  bool const othersWait = pendingCount && *pendingCount != 0;
  // During a pass, a collection that has a count has its turn still to come.
  bool const waits = delivering_ ? othersWait : actsm() != nullptr;
  if (waits && !delivering_) defer(id);
  constexpr auto most = std::numeric_limits<std::uint8_t>::max();
  if (pendingCount && (waits || othersWait) && *pendingCount < most) ++*pendingCount;
  return waits;
}

void GenericIf::defer(AttributeId id) {
  if (pendingAttributeId == 0) {
    pendingAttributeId = id;
  } else if (pendingAttributeId != id && pendingAttributeId != everything) {
    pendingAttributeId = allAttributes;
  }
  if (actsm_) actsm_->schedule();
}

void GenericIf::handleNotification(ActivityConfig* activity) {
  Ptr<GenericIf> const self(this);
  AttributeId const id = pendingAttributeId;
  Notifiee::handleNotification(activity);
  ScopeGuard const restore([this, was = std::exchange(delivering_, true)] { delivering_ = was; });
  try {
    if (id != 0) deliverPending(id);
  } catch (...) {
    if (id < 0) defer(id);  // The pass was cut short, so it is owed again.
    throw;
  }
}

String8 GenericIf::AttributeOp::nameOf(std::uint32_t op) {
  switch (op) {
    case opGet:
      return "opGet";
    case opCount:
      return "opCount";
    case opVersion:
      return "opVersion";
    case opHasKey:
      return "opHasKey";
    case opSet:
      return "opSet";
    case opDel:
      return "opDel";
    case opIsDefault:
      return "opIsDefault";
    default:
      return format("0x%x", op);
  }
}

void const* GenericIf::heldAs(GenericIf const* holder, KoxType const* type, bool nullable,
                              Operand const& operand) {
  if (!holder) {
    if (nullable) return nullptr;
    throwTypeException(operand, type->qualifiedName(), nullptr);
  }
  try {
    return holder->voidPtrIs(type);
  } catch (TypeException const&) {
    // The holder names only its own type, and the operation knows what it wanted.
    throwTypeException(operand, type->qualifiedName(), holder);
  }
}

void GenericIf::throwTypeException(String8 const& name) {
  throw TypeException("missing or wrong type: " + name);
}
void GenericIf::throwTypeException(Operand const& operand, String8 const& takes,
                                   GenericIf const* given) {
  String8 text = AttributeOp::nameOf(operand.op) + " of " + operand.attribute + " takes " + takes;
  if (std::string_view(operand.part) != operand.attribute) text = text + " for " + operand.part;
  throwTypeException(text + ", given " +
                     (given ? given->type()->qualifiedName() : Name("nothing")));
}
void GenericIf::throwConstException(String8 const& text) { throw ConstException(text); }
void GenericIf::throwBadIndexAttrException(String8 const& attribute) {
  throw BadIndexAttrException("no index allowed: " + attribute);
}
void GenericIf::throwOpNotSupportedException(String8 const& attribute, std::uint32_t op,
                                             bool iterating, String8 const& supported) {
  String8 const operation = iterating ? "iteration" : "operation " + AttributeOp::nameOf(op);
  String8 const which = supported.empty() ? "" : ", which takes " + supported;
  throw OpNotSupportedException(operation + " not supported: " + attribute + which);
}
void GenericIf::throwUnknownArgException(String8 const& name) {
  throw UnknownArgException("too many arguments: " + name);
}
void GenericIf::throwUnknownAttrException(String8 const& name) {
  throw UnknownAttrException("unknown attribute: " + name);
}

}  // namespace Kox
