#pragma once

#include "kox/core/cxx20.h"

#include <cstdint>
#include <memory>
#include <string_view>

#include "kox/core/activity.h"
#include "kox/core/exception.h"
#include "kox/core/reactor.h"

namespace Kox {

// A value, an argument or an object that is missing or of the wrong type.
using TypeException = ExceptionWithId<Exception::typeId>;
// A change through a const interface.
using ConstException = ExceptionWithId<Exception::constId>;
// An index where the operation takes none.
using BadIndexAttrException = ExceptionWithId<Exception::badIndexAttrId>;
// An operation that the attribute does not have.
using OpNotSupportedException = ExceptionWithId<Exception::opNotSupportedId>;
// An argument list that is too long.
using UnknownArgException = ExceptionWithId<Exception::unknownArgId>;
// A name or number that is no attribute's.
using UnknownAttrException = ExceptionWithId<Exception::unknownAttrId>;

// A generic interface: an object or a value, reached by attribute names and numbers. Type objects
// make them. An operation that is refused changes nothing.
class GenericIf : public PtrInterface::Notifiee {
 public:
  class List;
  class List_;
  class Cursor;
  class AttributeIteratorConst;

  // One operation on one attribute.
  class AttributeOp {
   public:
    enum OpId : std::uint32_t {
      opGet = 0,      // The value, or the member at the index. An absent object is null.
      opCount = 1,    // Of a collection.
      opVersion = 2,  // Of a collection.
      opHasKey = 3,   // Of a collection.
      // Stores the value. An owned collection takes no index and a List_ of the member's
      // arguments, and answers the member that it finds or creates.
      opSet = 0x80,
      opDel = 0x81,  // Removes the member at the index, and answers it.
      opIsDefault = 0x106,
    };

    // `op` is an OpId. An attribute refuses any other number.
    constexpr AttributeOp(AttributeId attribute, std::uint32_t op)
        : attribute_(attribute), op_(OpId{op}) {}

    // "opSet", or for a number that is no OpId, "0x82".
    static String8 nameOf(std::uint32_t op);

    constexpr AttributeId attributeId() const { return attribute_; }
    constexpr OpId opId() const { return op_; }
    constexpr bool modifies() const { return op_ >= opSet && op_ <= lastModifying; }

   private:
    static constexpr std::uint32_t lastModifying = 0xff;

    AttributeId attribute_;
    OpId op_;
  };

  // Is told of the changes of an interface's entity. A callback may change the entity, and may
  // drop the interface.
  class Client : public PtrInterface {
   public:
    // `key` names the member of a collection that changed. Without it, any member may have.
    virtual void onAttribute(GenericIf& source, AttributeId, Ptr<GenericIf const> const& key) = 0;
    // `onAttribute` threw, and std::current_exception() has it. Delivery goes on afterwards.
    virtual void onNotificationException(GenericIf& /*source*/, AttributeId) {}
  };

  // A value that an operation was given, as a refusal names it: `part` of operation `op` on
  // `attribute`, where `part` is the attribute itself, or the name of a key or of an argument.
  struct Operand {
    std::uint32_t op;
    char const* attribute;
    char const* part;
  };

  // A const interface refuses changes, and so do the interfaces it hands out.
  bool isConst() const { return isConst_; }

  virtual KoxType* type() const = 0;
  // The object, or the address of the held value, provided that it is a `type`. Otherwise raises
  // TypeException. See `valueOf` for the typed form.
  virtual void const* voidPtrIs(Ptr<KoxType const> const& type) const = 0;
  // The text that the type object reads back.
  virtual String8 strRep() const = 0;
  // An independent interface of the same object or value, without a client.
  virtual Ptr<GenericIf> clone() = 0;
  Ptr<GenericIf const> clone() const { return const_cast<GenericIf*>(this)->clone(); }

  // These raise UnknownAttrException for a name or number that is no attribute's.
  AttributeId attributeId(String8 const& name) const { return attributeNamed(name.view()); }
  AttributeId attributeId(char const* name) const { return attributeNamed(name ? name : ""); }
  virtual String8 attributeString(AttributeId) const;
  // Runs one operation (see OpId for what each answers). `index` is the key of a collection's
  // member, and null elsewhere; `value` is what opSet stores. The answer is a new interface that
  // the caller owns, or null. Raises ConstException for a change through a const interface,
  // UnknownAttrException for a number that is no attribute's, OpNotSupportedException for an
  // operation that the attribute lacks, BadIndexAttrException for an index where none belongs,
  // TypeException for an index or value of the wrong type, and whatever the entity's own operation
  // raises, such as RangeException.
  virtual Ptr<GenericIf> attributeOp(AttributeOp const& op, Ptr<GenericIf const> const& index,
                                     Ptr<GenericIf> const& value);

  // On a collection's first member, or on the member with that key; at the end when there is none.
  // An attribute that is no collection raises OpNotSupportedException.
  virtual AttributeIteratorConst attributeIteratorConst(AttributeId) const;
  virtual AttributeIteratorConst attributeIteratorKeyConst(AttributeId,
                                                           Ptr<GenericIf const> const& key) const;
  // The steps of an iterator, which has a shorter name for each.
  Ptr<GenericIf> attributeIterator_iterObj(AttributeIteratorConst const&);
  Ptr<GenericIf const> attributeIterator_iterObj(AttributeIteratorConst const&) const;
  void attributeIterator_iterInc(AttributeIteratorConst const&) const;
  Ptr<GenericIf const> attributeIterator_iterKey(AttributeIteratorConst const&) const;
  std::unique_ptr<Cursor> attributeIterator_iterClone(AttributeIteratorConst const&) const;
  bool attributeIterator_nonNull(AttributeIteratorConst const&) const;
  void attributeIterator_iterDel(AttributeIteratorConst const&) const;

  // The interface holds its client, so a client that holds the interface must let go of it.
  void clientIs(Ptr<Client> client) { client_ = std::move(client); }
  // With an activity, changes wait until the host runs it. Several changes of a collection then
  // arrive as one without a key, and changes of several attributes report every plain attribute.
  // With null, as at first, each change is delivered at once, and so is whatever still waits.
  void activityIs(Ptr<ActivityConfig> const& activity);
  // Null while changes are delivered at once.
  ActivitySm* actsm() const { return actsm_.get(); }
  // Answers true when a change is to wait, and then records it and counts it in `pendingCount`,
  // which is null unless the attribute is a collection.
  bool koxOnAttribute(AttributeId, std::uint8_t* pendingCount);

  // Tell the client.
  virtual void onAttribute(AttributeId id) { onAttribute(id, nullptr); }
  virtual void onAttribute(AttributeId, Ptr<GenericIf const> const& key);
  void onNotificationException(AttributeId) override;
  void handleNotification(ActivityConfig*) override;
  // Marks the interface for deletion, which stops its notifications, or takes the mark off.
  virtual void koxDoZombieReactors(bool zombie) { koxMarkedForDeletionIs(zombie); }

  // What `holder` holds as a `type`, through its `voidPtrIs`; null for a null holder where
  // `nullable`. A holder that is missing or of another type raises TypeException, which says what
  // the operation takes and what it was given.
  static void const* heldAs(GenericIf const* holder, KoxType const* type, bool nullable,
                            Operand const& operand);

  [[noreturn]] static void throwTypeException(String8 const& name);
  // "missing or wrong type: opSet of modTime takes double, given int". `given` may be null.
  [[noreturn]] static void throwTypeException(Operand const& operand, String8 const& takes,
                                              GenericIf const* given);
  [[noreturn]] static void throwConstException(String8 const& text);
  [[noreturn]] static void throwBadIndexAttrException(String8 const& attribute);
  // Names the operation, and `supported` (say "opGet and opSet") when it is given.
  [[noreturn]] static void throwOpNotSupportedException(String8 const& attribute, std::uint32_t op,
                                                        bool iterating,
                                                        String8 const& supported = {});
  [[noreturn]] static void throwUnknownArgException(String8 const& name);
  [[noreturn]] static void throwUnknownAttrException(String8 const& name);

 protected:
  explicit GenericIf(bool isConst) : isConst_(isConst) {}

  // Looks among the type's descriptors.
  virtual AttributeId attributeNamed(std::string_view name) const;
  [[noreturn]] void refuseAttribute(String8 const& attribute) const;

  // Delivers that attribute, or all of them, each through `redispatch`.
  virtual void deliverPending(AttributeId) {}
  // One step of `deliverPending`. It is left out once the client has dropped the interface.
  template <class Deliver>
  void redispatch(AttributeId id, Deliver const& deliver) {
    if (references() == 1) return;  // The count that `handleNotification` holds.
    try {
      deliver();
    } catch (...) {
      onNotificationException(id);
    }
  }

 private:
  void defer(AttributeId);

  bool const isConst_;
  bool delivering_ = false;
  Ptr<Client> client_;
  std::unique_ptr<ActivitySm> actsm_;
};

// A position in one collection, as the interface that knows its type implements it. It holds the
// collection's owner.
class GenericIf::Cursor {
 public:
  virtual ~Cursor() = default;

  virtual std::unique_ptr<Cursor> clone() const = 0;
  virtual bool onMember() const = 0;
  // These three are not for a cursor at the end.
  virtual Ptr<GenericIf> member(bool isConst) const = 0;
  virtual Ptr<GenericIf> key() const = 0;
  virtual void advance() = 0;
};

// Walks a collection, and survives its changes as the typed iterators do. It holds the interface
// that made it, and the entity that the interface had then. A copy advances on its own.
class GenericIf::AttributeIteratorConst {
 public:
  AttributeIteratorConst(Ptr<GenericIf const> owner, AttributeId id, std::unique_ptr<Cursor> cursor)
      : owner_(std::move(owner)), id_(id), cursor_(std::move(cursor)) {}
  AttributeIteratorConst(AttributeIteratorConst const& other)
      : AttributeIteratorConst(other.owner_, other.id_,
                               other.owner_->attributeIterator_iterClone(other)) {}
  AttributeIteratorConst(AttributeIteratorConst&&) noexcept = default;
  AttributeIteratorConst& operator=(AttributeIteratorConst other) noexcept {
    owner_.swap(other.owner_);
    id_ = other.id_;
    cursor_.swap(other.cursor_);
    return *this;
  }

  AttributeId attributeId() const { return id_; }
  explicit operator bool() const { return owner_->attributeIterator_nonNull(*this); }
  // The member, const when the interface is, and its key, which is always const. Null at the end.
  Ptr<GenericIf> ptr() const {
    return const_cast<GenericIf&>(*owner_).attributeIterator_iterObj(*this);
  }
  Ptr<GenericIf const> key() const { return owner_->attributeIterator_iterKey(*this); }
  // Does nothing at the end.
  void advance() { owner_->attributeIterator_iterInc(*this); }

 private:
  friend class GenericIf;

  Ptr<GenericIf const> owner_;
  AttributeId id_;
  mutable std::unique_ptr<Cursor> cursor_;
};

}  // namespace Kox
