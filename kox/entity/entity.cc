#include "kox/entity/entity.h"

#include <string>
#include <vector>

#include "kox/core/strep.h"

namespace Kox {

Entity::~Entity() { detachReactors(); }

void Entity::isNondestructingIs(bool nondestructing) {
  if (nondestructing == isNondestructing()) return;
  Ptr<Entity> const self(this);  // That state may have been all that kept the entity alive.
  PtrInterface::isNondestructingIs(nondestructing);
  koxNotify<NotifieeConst>(FrameworkAttr::isNondestructing,
                           [](NotifieeConst& reactor) { reactor.onIsNondestructing(); });
}

void Entity::zeroReferencesIs(bool) {
  koxNotify<NotifieeConst>(FrameworkAttr::zeroReferences,
                           [](NotifieeConst& reactor) { reactor.onZeroReferences(); });
}

void Entity::parentIs(Ptr<Entity> const& parent) {
  if (parent == parent_) return;
  parent_ = parent.ptr();
  // No transfer will announce it again, and a marked adapter would stay silent for good.
  if (!parent_ && !reactors_.empty()) clearSweepMarks();
  handleParent(parent);
}

String8 Entity::fullName() const {
  std::vector<Entity const*> members;
  Entity const* top = this;
  for (; top->parent_; top = top->parent_) members.push_back(top);

  std::string text(top->fwkKeyText().view());
  for (auto member = members.rbegin(); member != members.rend(); ++member) {
    text.append("/").append((*member)->parent_->attributeString((*member)->parentAttrId_).view());
    text.append("/").append((*member)->fwkKeyText().view());
  }
  return text;
}

String8 Entity::attributeString(AttributeId id) const {
  switch (id) {
    case FrameworkAttr::fwkKey:
      return "fwkKey";
    case FrameworkAttr::name:
      return "name";
    case FrameworkAttr::zeroReferences:
      return "zeroReferences";
    case FrameworkAttr::isNondestructing:
      return "isNondestructing";
    case FrameworkAttr::koxHasAttrLogInterface:
      return "koxHasAttrLogInterface";
    default:
      return format("attribute %d", id);
  }
}

void Entity::reportException(NotifieeConst& reactor, AttributeId id) const {
  try {
    reactor.onNotificationException(id);
  } catch (...) {
    if (!isDying()) throw;  // A teardown has no caller to tell, and must go on.
  }
}

void Entity::forgetReactors() noexcept {
  for (NotifieeConst* reactor = reactors_.head(); reactor; reactor = reactor->lrNext_) {
    reactor->linked_ = false;
    reactor->notifier_ = nullptr;
  }
  reactors_.deleteAll();
  for (; weakReactors_; weakReactors_ = weakReactors_->nextWeak_) {
    weakReactors_->chained_ = false;
    weakReactors_->notifier_ = nullptr;
  }
}

Entity::NotifieeConst::~NotifieeConst() { unlink(); }

void Entity::NotifieeConst::watch(Entity const* entity) {
  if (entity == rawNotifier()) return;
  Ptr<PtrInterface const> const old(rawNotifier());  // If this ends it, let that come last.
  unlink();
  PtrInterface::NotifieeConst::notifierIs(entity);
  link();
}

void Entity::NotifieeConst::enlist(bool registered) const {
  if (registered == isRegisteredNotifiee()) return;
  PtrInterface::NotifieeConst::isRegisteredNotifieeIs(registered);
  auto* const self = const_cast<NotifieeConst*>(this);
  registered ? self->link() : self->unlink();
}

void Entity::NotifieeConst::link() {
  if (!isRegisteredNotifiee() || !rawNotifier()) return;
  ReactorList& list = static_cast<Entity const*>(rawNotifier())->reactors_;
  belongsToStreamAdapter() ? list.pushFront(*this) : list.pushBack(*this);
  linked_ = true;
}

void Entity::NotifieeConst::unlink() noexcept {
  if (std::exchange(linked_, false)) {
    static_cast<Entity const*>(rawNotifier())->reactors_.remove(*this);
  }
}

}  // namespace Kox
