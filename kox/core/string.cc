#include "kox/core/string.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ostream>

namespace Kox {

// Blocks come from realloc so that a long text can grow piece by piece without being copied.
String8::Data* String8::Data::resized(Data* data, std::size_t capacity) {
  if (capacity > maxSize) throwRangeException("text too long");
  std::uint32_t const size = data ? data->size : 0;
  void* const memory = std::realloc(static_cast<void*>(data), sizeof(Data) + capacity + 1);
  if (!memory) throw std::bad_alloc();
  Data* const result = ::new (memory) Data;
  result->size = size;
  return result;
}

void String8::Data::referencesDec() const noexcept {
  if (atomicDec() == 0) std::free(const_cast<Data*>(this));
}

void String8::Data::append(std::string_view more) noexcept {
  size += static_cast<std::uint32_t>(more.copy(bytes() + size, more.size()));
  bytes()[size] = '\0';
}

String8::String8(std::string_view head, std::string_view tail) {
  if (head.empty() && tail.empty()) return;
  data_ = Ptr<Data>::adopt(Data::resized(nullptr, head.size() + tail.size()));
  data_->append(head);
  data_->append(tail);
}

String8::String8(char const* text) : String8(text ? text : "", {}) {}
String8::String8(std::string_view bytes) : String8(bytes, {}) {}
String8::String8(IteratorConst const& from)
    : String8(from.text().substr(static_cast<std::uint32_t>(from.position()), maxSize)) {}

// FNV-1a, with the high bits folded down because hash maps choose a bucket by the low ones.
std::uint32_t String8::hash() const noexcept {
  std::uint32_t hash = 2166136261U;
  for (char const byte : view()) hash = (hash ^ static_cast<unsigned char>(byte)) * 16777619U;
  return hash ^ (hash >> 16);
}

String8 String8::substr(std::uint32_t position, std::uint32_t length) const {
  if (position == 0 && length >= size()) return *this;
  return position < size() ? String8(view().substr(position, length)) : String8();
}

String8 String8::operator+(String8 const& tail) const { return {view(), tail.view()}; }

String8 operator+(char const* head, String8 const& tail) { return String8(head) + tail; }

std::ostream& operator<<(std::ostream& stream, String8 const& text) {
  return stream.write(text.charPtr(), static_cast<std::streamsize>(text.size()));
}

void String8::Iterator::append(std::string_view piece, std::uint32_t total) {
  if (position_ == 0) *this = {};
  std::uint64_t const size = std::uint64_t{text_.size()} + piece.size();
  if (size > total || total > maxSize) throwRangeException("text longer than announced");
  if (piece.empty()) {
    if (size == total) position_ = 0;
    return;
  }

  Ptr<Data>& data = text_.data_;
  if (data && data->countWord() > 1) {  // A copy must not see the text change.
    text_ = String8(text_.view());
    capacity_ = text_.size();
  }
  if (size > capacity_) {
    auto const capacity = static_cast<std::uint32_t>(std::min<std::uint64_t>(2 * size, total));
    Data* const grown = Data::resized(data.ptr(), capacity);
    static_cast<void>(data.release());
    data = Ptr<Data>::adopt(grown);
    capacity_ = capacity;
  }
  data->append(piece);
  position_ = size == total ? 0 : static_cast<std::int32_t>(size);
}

}  // namespace Kox
