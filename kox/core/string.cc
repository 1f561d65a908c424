#include "kox/core/string.h"

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ostream>

namespace Kox {
namespace {

// How far ahead of its pieces a text's block may grow. Few steps mean little copying.
constexpr std::uint64_t growthFactor = 16;

// Filling a long text costs far more in page faults than in copying, so it asks for huge pages.
void* allocateBlock(std::size_t size) {
#ifdef MADV_HUGEPAGE
  constexpr std::size_t hugePage = std::size_t{2} << 20;
  if (size >= 2 * hugePage) {
    std::size_t const wholePages = size / hugePage * hugePage;
    void* const block = std::aligned_alloc(hugePage, wholePages + hugePage);
    if (block) madvise(block, wholePages, MADV_HUGEPAGE);
    return block;
  }
#endif
  return std::malloc(size);
}

}  // namespace

Ptr<String8::Data> String8::Data::withRoomFor(std::size_t capacity, std::string_view head) {
  if (capacity > maxSize) throwRangeException("text too long");
  void* const block = allocateBlock(sizeof(Data) + capacity + 1);
  if (!block) throw std::bad_alloc();
  auto data = Ptr<Data>::adopt(::new (block) Data);
  data->append(head);
  return data;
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
  data_ = Data::withRoomFor(head.size() + tail.size(), head);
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
  if (size > capacity_ || data->countWord() > 1) {  // A copy must not see the text change.
    auto const capacity =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(growthFactor * size, total));
    data = Data::withRoomFor(capacity, text_.view());
    capacity_ = capacity;
  }
  data->append(piece);
  position_ = size == total ? 0 : static_cast<std::int32_t>(size);
}

}  // namespace Kox
