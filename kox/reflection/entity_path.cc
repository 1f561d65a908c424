// References to entities as text: paths from the root Dir.
#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "kox/entity/dir.h"
#include "kox/reflection/generic_value.h"
#include "kox/reflection/text_form.h"

namespace Kox {
namespace {

constexpr std::string_view emptyKey = "%", escapedSlash = "%2f", escapedPercent = "%25";

void appendKey(std::string& path, String8 const& key) {
  if (key.empty()) path += emptyKey;
  for (char const c : key.view()) {
    if (c == '/' || c == '%') {
      path += c == '/' ? escapedSlash : escapedPercent;
    } else {
      path += c;
    }
  }
}

// Follows a path one step at a time.
class PathReader {
 public:
  explicit PathReader(String8 path) : path_(std::move(path)), rest_(path_.view()) {}

  Ptr<Entity> entity() {
    Ptr<Entity> at = Dir::root();
    if (rest_ == "/") return at;
    do {
      at = step(at);
      if (!at) fail();
    } while (!rest_.empty());
    return at;
  }

 private:
  Ptr<Entity> step(Ptr<Entity> const& from) {
    if (Ptr<Dir> const dir = dynamicCast<Dir>(from)) {
      Ptr<Dir::Entry> const entry = dir->entry(segment());
      return entry ? entry->entity() : nullptr;
    }
    Ptr<KoxAttr const> const attribute = from->fwkType()->type_Attr()->attr(segment());
    if (!attribute || !attribute->is(KoxAttr::owning)) return nullptr;
    Name const text = segment();
    Ptr<GenericIf> const key = attribute->keyType() == Name::_fwkType()
                                   ? genericValue(text)
                                   : attribute->keyType()->genericIf(text, true);
    GenericIf::AttributeOp const get(attribute->attributeId(), GenericIf::AttributeOp::opGet);
    return valueOf<Ptr<Entity>>(genericValue(from, true)->attributeOp(get, key, nullptr).ptr());
  }

  // Takes a slash and the key or attribute name after it.
  Name segment() {
    if (!rest_.starts_with('/')) fail();
    std::string_view text = rest_.substr(1, rest_.find('/', 1) - 1);
    rest_.remove_prefix(1 + text.size());
    if (text.empty()) fail();
    if (text == emptyKey) return {};

    std::string key;
    while (!text.empty()) {
      bool const isSlash = text.starts_with(escapedSlash);
      bool const isEscape = isSlash || text.starts_with(escapedPercent);
      if (text.front() == '%' && !isEscape) fail();
      key += isSlash ? '/' : text.front();
      text.remove_prefix(isEscape ? escapedSlash.size() : 1);
    }
    return key;
  }

  [[noreturn]] void fail() const { throwRangeException("no entity at " + valueToStrep(path_)); }

  String8 const path_;
  std::string_view rest_;
};

}  // namespace

String8 Entity::uriPath() const {
  std::vector<Entity const*> members;
  Entity const* top = this;
  for (; top->parent_; top = top->parent_) members.push_back(top);

  std::string path;
  if (Dir::root() != top) appendKey(path, top->fwkKeyText());
  for (auto member = members.rbegin(); member != members.rend(); ++member) {
    Entity const* const owner = (*member)->parent_;
    if (dynamic_cast<Dir const*>(owner)) {
      appendKey(path.append("/"), (*member)->name());  // Even one that has a number for a key.
    } else {
      path.append("/").append(owner->attributeString((*member)->parentAttrId()).view());
      appendKey(path.append("/"), (*member)->fwkKeyText());
    }
  }
  return path.empty() ? "/" : path;
}

String8 valueToStrepOfRawPtr(PtrInterface const* object, std::type_info const&) {
  if (!object) return "null";
  auto const* const entity = dynamic_cast<Entity const*>(object);
  return entity ? valueToStrep(entity->uriPath()) : "<" + object->fwkType()->qualifiedName() + ">";
}

Ptr<Entity> sequenceToValueOfPtr(TextPosition& position, TextPosition const& end, PtrInterface*) {
  bool const maybeNull = skipBlanks(position, end).starts_with("null");
  String8 path = sequenceToValue(position, end, static_cast<String8*>(nullptr));
  return maybeNull && path == "null" ? nullptr : PathReader(std::move(path)).entity();
}

void cannotConvert(TextPosition const& position, TextPosition const&,
                   std::type_info const& wanted) {
  std::unique_ptr<char, decltype(&std::free)> const name(
      abi::__cxa_demangle(wanted.name(), nullptr, nullptr, nullptr), &std::free);
  throwRangeException("cannot convert " + position.text().substr(0, position.position()) + " to " +
                      (name ? name.get() : wanted.name()));
}

}  // namespace Kox
