#pragma once

#include "kox/core/cxx20.h"

#include <compare>
#include <concepts>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>

#include "kox/core/ptr.h"
#include "kox/core/ptr_interface.h"

namespace Kox {

// An immutable text of any bytes, NUL included. Copies share one counted block; the empty text has
// none. Making a text longer than `maxSize` raises RangeException.
class String8 {
 public:
  class IteratorConst;
  class Iterator;
  using IteratorBase = IteratorConst;

  static constexpr std::size_t maxSize = 0x7fffffff;

  String8() noexcept = default;
  String8(char const* text);  // Null is the empty text.
  String8(std::string_view bytes);
  String8(std::string const& bytes) : String8(std::string_view(bytes)) {}
  explicit String8(IteratorConst const& from);  // From that position to the end.

  // Valid for as long as any copy of this text lives.
  std::string_view view() const noexcept {
    return data_ ? std::string_view(data_->bytes(), data_->size) : std::string_view("");
  }
  // The bytes, followed by a NUL.
  char const* charPtr() const noexcept { return view().data(); }
  std::uint32_t size() const noexcept { return data_ ? data_->size : 0; }
  bool empty() const noexcept { return size() == 0; }
  // The same number on every platform.
  std::uint32_t hash() const noexcept;

  String8 substr(std::uint32_t position, std::uint32_t length) const;
  String8 operator+(String8 const& tail) const;
  String8 operator+(char const* tail) const { return *this + String8(tail); }

  IteratorConst begin() const;
  IteratorConst end() const;

  friend bool operator==(String8 const& a, String8 const& b) noexcept {
    return a.data_ == b.data_ || a.view() == b.view();
  }
  friend std::strong_ordering operator<=>(String8 const& a, String8 const& b) noexcept {
    return a.view() <=> b.view();
  }

 private:
  // The count, the length, and then the bytes.
  struct Data : VFPtrInterface {
    static Ptr<Data> withRoomFor(std::size_t capacity, std::string_view head);

    void referencesDec() const noexcept;
    void append(std::string_view more) noexcept;
    char* bytes() noexcept { return reinterpret_cast<char*>(this + 1); }

    std::uint32_t size = 0;
  };

  String8(std::string_view head, std::string_view tail);

  Ptr<Data> data_;
};

// A text by the type of its characters. Only bytes are offered.
template <std::same_as<unsigned char> Character>
using StringN = String8;

String8 operator+(char const* head, String8 const& tail);
std::ostream& operator<<(std::ostream&, String8 const&);

// A position in a text. It holds the text, so it outlives any later change of where that came from.
class String8::IteratorConst {
 public:
  IteratorConst() = default;
  explicit IteratorConst(String8 text, std::int32_t position = 0)
      : text_(std::move(text)), position_(position) {}

  String8 const& text() const { return text_; }
  std::int32_t position() const { return position_; }
  void positionIs(std::int32_t position) { position_ = position; }
  bool eot() const {
    return position_ >= 0 && static_cast<std::uint32_t>(position_) >= text_.size();
  }
  // The bytes from here to the end; none when the position is outside the text.
  std::string_view rest() const {
    return position_ < 0 || eot() ? std::string_view()
                                  : text_.view().substr(static_cast<std::size_t>(position_));
  }

 protected:
  String8 text_;
  std::int32_t position_ = 0;
};

// Puts a text together from pieces. Its position is the number of bytes so far, and 0 again once
// the text is whole.
class String8::Iterator : public IteratorConst {
 public:
  Iterator() = default;

  // Adds a piece to a text of `total` bytes in all; at position 0 it starts a new text. Memory
  // grows with the pieces, not with `total`. A piece that overruns `total` raises RangeException.
  void append(std::string_view piece, std::uint32_t total);

 private:
  std::uint32_t capacity_ = 0;
};

inline String8::IteratorConst String8::begin() const { return IteratorConst(*this); }
inline String8::IteratorConst String8::end() const {
  return IteratorConst(*this, static_cast<std::int32_t>(size()));
}

// The name of an entity, and the key of a collection of named entities.
class Name : public String8 {
 public:
  using String8::String8;
  Name() noexcept = default;
  Name(String8 text) noexcept : String8(std::move(text)) {}

  static KoxType* _fwkType();
};

}  // namespace Kox
