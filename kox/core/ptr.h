#pragma once

#include "kox/core/cxx20.h"

#include <concepts>
#include <cstddef>
#include <utility>

namespace Kox {

// Raises RangeException. Declared here too because exceptions are themselves made of counted texts.
[[noreturn]] void throwRangeException(char const* text);

// A counted reference, possibly null. Making one from a raw pointer takes a count.
template <class T>
class Ptr {
 public:
  Ptr() noexcept = default;
  Ptr(T* object) noexcept : object_(object) {
    if (object_) object_->referencesInc();
  }
  Ptr(Ptr const& other) noexcept : Ptr(other.object_) {}
  Ptr(Ptr&& other) noexcept : object_(other.release()) {}

  template <class U>
  Ptr(Ptr<U> const& other) noexcept requires std::convertible_to<U*, T*> : Ptr(other.ptr()) {}
  template <class U>
  Ptr(Ptr<U>&& other) noexcept requires std::convertible_to<U*, T*> : object_(other.release()) {}

  ~Ptr() {
    if (object_) object_->referencesDec();
  }

  // Assignment stores the new value first: whatever the release of the old one wakes sees it.
  Ptr& operator=(Ptr const& other) noexcept {
    Ptr(other).swap(*this);
    return *this;
  }
  Ptr& operator=(Ptr&& other) noexcept {
    Ptr(std::move(other)).swap(*this);
    return *this;
  }

  // Takes over a count that the caller holds.
  static Ptr adopt(T* object) noexcept {
    Ptr result;
    result.object_ = object;
    return result;
  }
  // Hands this reference's count to the caller.
  [[nodiscard]] T* release() noexcept { return std::exchange(object_, nullptr); }
  void swap(Ptr& other) noexcept { std::swap(object_, other.object_); }

  T* ptr() const noexcept { return object_; }
  T* operator->() const noexcept { return object_; }
  T& operator*() const noexcept { return *object_; }
  explicit operator bool() const noexcept { return object_ != nullptr; }

 private:
  T* object_ = nullptr;
};

template <class T, class U>
bool operator==(Ptr<T> const& a, Ptr<U> const& b) noexcept {
  return a.ptr() == b.ptr();
}
template <class T, class U>
bool operator==(Ptr<T> const& a, U const* b) noexcept {
  return a.ptr() == b;
}
template <class T>
bool operator==(Ptr<T> const& a, std::nullptr_t) noexcept {
  return !a;
}

// A counted reference that was not null when it was made: null raises RangeException.
template <class T>
class ValidPtr : public Ptr<T> {
 public:
  ValidPtr(Ptr<T> object) : Ptr<T>(std::move(object)) {
    if (!*this) throwRangeException("null ValidPtr");
  }
  template <class U>
  ValidPtr(Ptr<U> object) requires std::convertible_to<U*, T*>
      : ValidPtr(Ptr<T>(std::move(object))) {}
};

// A new object, held by the result alone.
template <class T, class... Arguments>
Ptr<T> make(Arguments&&... arguments) {
  return Ptr<T>::adopt(new T(std::forward<Arguments>(arguments)...));
}

// The same object as a T, or null when it is none.
template <class T, class U>
Ptr<T> dynamicCast(Ptr<U> const& object) {
  return dynamic_cast<T*>(object.ptr());
}

}  // namespace Kox
