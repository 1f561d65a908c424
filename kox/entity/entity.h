#pragma once

#include "kox/core/cxx20.h"

#include <cstdint>
#include <typeinfo>

#include "kox/collections/list_raw.h"
#include "kox/collections/snapshot_iterator.h"
#include "kox/core/exception.h"
#include "kox/core/ptr.h"
#include "kox/core/reactor.h"
#include "kox/core/string.h"

namespace Kox {

class AttrLogType;
class EntityId;
class KoxAttr;
namespace NboAttrLog {
class Out;
}

// A counted object with a name, a place in a tree, and reactors that are told of its changes.
//
// A parent holds its members; a member does not hold its parent. An entity is used by one thread
// at a time, and its reactors run in that thread, inside the call that changed it.
class Entity : public PtrInterface {
 public:
  class NotifieeConst;
  class KoxNboAttrLogSa;
  using ReactorList = ListRaw<NotifieeConst>;

  void isNondestructingIs(bool nondestructing) override;
  // Tells the reactors `onZeroReferences()`, whatever the argument.
  void zeroReferencesIs(bool) override;
  KoxType* fwkType() const override { return _fwkType(); }
  static KoxType* _fwkType();
  ~Entity() override;

  virtual Name name() const { return name_; }
  virtual Ptr<Entity> parent() const { return parent_; }
  virtual Ptr<Entity> parent() { return parent_; }
  // For the collection that owns the entity.
  virtual void parentIs(Ptr<Entity> const& parent);
  // The parent's attribute that holds this entity. It keeps its value when the entity is removed.
  virtual AttributeId parentAttrId() const { return parentAttrId_; }
  virtual void parentAttrIdIs(AttributeId id) { parentAttrId_ = id; }
  // That attribute's descriptor; null without a parent, or when its type is not registered.
  virtual Ptr<KoxAttr const> parentAttr() const;
  // The way from the root Dir, for programs to read back: "/lab/test/ping/run/7". In a key, "/" is
  // "%2f" and "%" is "%25"; an empty key is "%". The path of an entity that is not under the root
  // starts with the top of its tree instead of a slash, and names nothing.
  virtual String8 uriPath() const;
  // The way from the top of the tree, for people to read: "lab/test/ping/run/7".
  virtual String8 fullName() const;
  // The name of an attribute; "attribute N" for a number that names none.
  virtual String8 attributeString(AttributeId) const;
  // Called after every change of the parent.
  virtual void handleParent(Ptr<Entity> const&) {}

  // The entity's stream adapter on a log, or null. With no log, the first one on any shared log.
  virtual Ptr<KoxNboAttrLogSa const> koxNboAttrLogSa(Ptr<NboAttrLog::Out const> const&) const;
  virtual bool koxHasAttrLogInterface() const { return koxAttrLogType() != nullptr; }
  virtual Ptr<KoxNboAttrLogSa> koxNboAttrLogSa(Ptr<NboAttrLog::Out const> const&);
  // Another of the entity's adapters on the given one's message channel, or null.
  virtual Ptr<KoxNboAttrLogSa> koxNboAttrLogSaForMsgChannel(Ptr<KoxNboAttrLogSa> const&) const;
  // Finds or makes the adapter on a log, and gives it these flags. It announces nothing. Raises
  // RangeException for a null log, and when the entity has no attribute-log interface.
  virtual ValidPtr<KoxNboAttrLogSa> koxNboAttrLogSaIs(FlagSet, unsigned creationWord,
                                                      Ptr<NboAttrLog::Out> const&,
                                                      PtrInterface* channel);
  // Takes the adapter out of the log's demuxer and hands it over; null if there is none.
  virtual Ptr<KoxNboAttrLogSa> koxNboAttrLogSaDel(Ptr<NboAttrLog::Out const> const&);
  // How to replicate entities of this class; null when they cannot be.
  virtual AttrLogType const* koxAttrLogType() const { return nullptr; }

  // The identifier by which the log's peer knows this entity; 0 if it cannot be replicated.
  // With `mayAnnounce` an unknown entity is announced first. That drops a record that has been
  // begun, and then raises AttrLogRecordException. With `mayWait`, an entity that the peer has yet
  // to announce raises EntityIdUnavailableException instead of answering 0.
  EntityId entityId(Ptr<NboAttrLog::Out const> const&, bool isConstructorArgument, bool mayAnnounce,
                    bool mayWait);

  // Things that have happened to the entity. A flag is never cleared.
  enum EntityFlag : std::uint8_t {
    linkedSilently = 1,  // It joined its collection without a notification.
    namedByPeer = 2,     // It has been the copy of an entity at the other end of a link.
  };
  bool hasEntityFlag(EntityFlag flag) const { return (entityFlags_ & flag) != 0; }
  void entityFlagIs(EntityFlag flag) { entityFlags_ |= flag; }

  // While the notification that it has joined its collection is under way. Until that is over,
  // all that has been done to it is in the notification.
  bool isJoining() const { return isJoining_; }
  void isJoiningIs(bool joining) { isJoining_ = joining; }

  // The key under which the parent holds this entity, as text.
  virtual String8 fwkKeyText() const { return name_; }

  // In calling order: those of stream adapters, the newest first, then the rest, the oldest first.
  ReactorList const& reactors() const { return reactors_; }

  // Tells the reactors of a change that has been made. `call` is applied to each one that
  // implements the interface `Reactor`, on a snapshot of the list. When it throws, that reactor is
  // told `onNotificationException(id)` and the pass goes on.
  template <class Reactor, class Call>
  void koxNotify(AttributeId id, Call const& call) const {
    if (!reactors_.empty()) dispatch<Reactor>(id, call);
  }

 protected:
  explicit Entity(Name name) : name_(std::move(name)) {}

  Name const& storedName() const { return name_; }

  // For a destructor that notifies: makes it safe for reactors to count the entity.
  void beginTeardown() noexcept { wordBitsIs(dyingBit, true); }
  // For a destructor that has sent its last notification: leaves every reactor without a notifier
  // before the fields go.
  void detachReactors() noexcept {
    if (!reactors_.empty() || weakReactors_) forgetReactors();
  }

 private:
  PtrInterface::NotifieeConst** weakReactors() const final { return &weakReactors_; }

  template <class Reactor, class Call>
  void dispatch(AttributeId, Call const&) const;
  void reportException(NotifieeConst&, AttributeId) const;
  void forgetReactors() noexcept;
  void clearSweepMarks() const;

  AttributeId parentAttrId_ = 0;
  Name name_;
  Entity* parent_ = nullptr;
  mutable ReactorList reactors_;
  mutable PtrInterface::NotifieeConst* weakReactors_ = nullptr;
  std::uint8_t entityFlags_ = 0;
  bool isJoining_ = false;
};

// The callbacks that every entity has. A reactor interface derives from it through ReactorOf.
class Entity::NotifieeConst : public PtrInterface::NotifieeConst {
 public:
  // Which of the interfaces that extend a base type's a reactor implements. They share one list,
  // and comparing this number is far cheaper than a dynamic_cast per reactor and change.
  using Extension = std::uint8_t;
  static constexpr Extension extension = 0;

  ~NotifieeConst() override;

  virtual void onParent() {}
  virtual void onVersion() {}
  virtual void onIsNondestructing() {}

 protected:
  explicit NotifieeConst(Extension implemented = extension) : extension_(implemented) {}

  // `notifierIs` and `isRegisteredNotifieeIs` for a reactor that stands in its notifier's list.
  void watch(Entity const* entity);
  void enlist(bool registered) const;

 private:
  friend class Entity;
  friend ReactorList;

  void link();
  void unlink() noexcept;
  bool belongsToStreamAdapter() const;

  Extension const extension_;
  bool linked_ = false;
  NotifieeConst* lrNext_ = nullptr;
};

// A reactor of entities of class E. It is called while it is registered and has a notifier.
// Only E::NotifieeConst derives from it directly: an E takes each of its reactors to be one.
template <class E>
class ReactorOf : public Entity::NotifieeConst {
 public:
  void isRegisteredNotifieeIs(bool registered) const override { enlist(registered); }
  Name name() const override { return rawNotifier() ? notifier()->name() : Name(); }
  // Anything that is not an E counts as null.
  void notifierIs(Ptr<PtrInterface const> const& object) override {
    watch(dynamic_cast<E const*>(object.ptr()));
  }
  Ptr<E> notifier() const { return const_cast<E*>(static_cast<E const*>(rawNotifier())); }

 protected:
  explicit ReactorOf(Extension implemented = extension) : NotifieeConst(implemented) {}
};

template <class Reactor, class Call>
void Entity::dispatch(AttributeId id, Call const& call) const {
  Ptr<Entity const> const self(this);  // A reactor may drop the last other reference.
  for (SnapshotIterator snapshot(reactors_); snapshot; snapshot.advance()) {
    NotifieeConst& reactor = *snapshot.ptr();
    if constexpr (Reactor::extension != NotifieeConst::extension) {
      if (reactor.extension_ != Reactor::extension) continue;
    }
    try {
      Expect const guard(Exception::noId);
      call(static_cast<Reactor&>(reactor));
    } catch (...) {
      reportException(reactor, id);
    }
  }
}

// The text form of a reference: `null`, or an entity's `uriPath()` in quotes. Any other object has
// no path, and shows as its type's name in angle brackets.
String8 valueToStrepOfRawPtr(PtrInterface const* object, std::type_info const& type);

}  // namespace Kox
