// Builds, watches and prints a catalogue with no knowledge of Zorva but its names.
#include <dlfcn.h>

#include <iostream>
#include <string>

#include <kox/kox.h>

namespace {

using Kox::GenericIf;
using Kox::KoxAttr;
using Kox::KoxType;
using Kox::Ptr;
using Op = GenericIf::AttributeOp;

Ptr<GenericIf> parse(Kox::Name const& type, Kox::String8 const& text) {
  return KoxType::typeNode(type)->genericIf(text, false);
}

// Resolves the name to a number, and the number to its descriptor. The attribute must exist, since
// the answer is dereferenced at once.
KoxAttr const& descriptor(Ptr<GenericIf> const& object, char const* attribute) {
  return *object->type()->type_Attr()->find(object->attributeId(attribute));
}

// Sets an attribute, or with a key one entry of it.
void set(Ptr<GenericIf> const& object, char const* attribute, char const* text,
         char const* key = nullptr) {
  // The descriptor supplies the types, so plain text is enough: for argv with key "0", keyType()
  // parses the key and type() the value. Without a key the operation gets a null one.
  KoxAttr const& about = descriptor(object, attribute);
  object->attributeOp({about.attributeId(), Op::opSet},
                      key ? about.keyType()->genericIf(key, true) : nullptr,
                      about.type()->genericIf(text, true));
}

Ptr<GenericIf> add(Ptr<GenericIf> const& owner, char const* collection,
                   std::initializer_list<char const*> texts) {
  KoxAttr const& about = descriptor(owner, collection);
  GenericIf::List arguments;
  for (char const* text : texts) {
    // The count of arguments parsed so far is the index of the next one: of {"0",
    // "/lab/test/ping"}, "0" gets type 0 and the path type 1.
    arguments.enq(parse(about.memberArgTypes().at(arguments.count()), text));
  }
  // The operation's answer is the new member, which main goes on to configure.
  return owner->attributeOp({about.attributeId(), Op::opSet}, nullptr, genericValue(arguments));
}

// Prints what the descriptors mark as the object's state, and its members in the same way.
void print(Ptr<GenericIf> const& object, std::string const& indent) {
  for (auto it = object->type()->attributeIteratorConst(); it; it.advance()) {
    KoxAttr const& about = *it.ptr();
    if (!about.is(KoxAttr::stored)) continue;
    if (!about.keyType()) {
      auto const value = object->attributeOp({about.attributeId(), Op::opGet}, nullptr, nullptr);
      std::cout << indent << about.name() << " = " << (value ? value->strRep() : "null") << '\n';
      continue;
    }
    for (auto at = object->attributeIteratorConst(about.attributeId()); at; at.advance()) {
      std::cout << indent << about.name() << '[' << at.key()->strRep() << ']';
      // Owned members are printed in full, one level deeper. A reference is printed as one value
      // and not followed, so a cycle of references cannot make the recursion endless.
      if (about.is(KoxAttr::owning)) {
        std::cout << ": " << at.ptr()->type()->qualifiedName() << '\n';
        print(at.ptr(), indent + "  ");
      } else {
        std::cout << " = " << at.ptr()->strRep() << '\n';
      }
    }
  }
}

class Watcher : public GenericIf::Client {
  void onAttribute(GenericIf& source, Kox::AttributeId id,
                   Ptr<GenericIf const> const& key) override {
    std::cout << "changed: " << source.strRep() << ' ' << source.attributeString(id)
              << (key ? " " + key->strRep() : "") << '\n';
  }
};

}  // namespace

int main() {
  // Loading the library registers its types, which typeNode looks up by name below. RTLD_NOW
  // resolves its functions at once, so a missing one fails here and not in the middle of a call.
  void* const library = dlopen("libZorva.so.0", RTLD_NOW);
  if (!library) {
    std::cerr << dlerror() << '\n';
    return 1;
  }
  dlclose(library);  // Its types are registered, and stay so.

  // The new object's arguments travel as a list, here with the name alone.
  auto const arguments = genericValue(GenericIf::List{parse("Kox::Name", "lab")});
  auto const lab = KoxType::typeNode("Zorva::Dir")->genericIf(arguments.ptr(), false);
  // Entered below the root, so that the path "/lab/test/ping" can lead to its test further down.
  Kox::Dir::root()->entryIs(Kox::valueOf<Ptr<Kox::Entity>>(lab.ptr()));
  lab->clientIs(Kox::make<Watcher>());

  auto const ping = add(lab, "test", {"ping"});
  ping->clientIs(Kox::make<Watcher>());
  set(ping, "description", "'Is the gateway up?'");
  set(ping, "argv", "10.0.0.1", "0");
  add(add(lab, "suite", {"nightly"}), "node", {"0", "/lab/test/ping"});

  // From here on the script's changes wait, and arrive together.
  auto const activity = Kox::make<Kox::ActivityConfig>();
  ping->activityIs(activity);
  set(add(ping, "run", {"1"}), "result", "passed");
  set(add(ping, "run", {"2"}), "finishTime", "12.5");
  std::cout << "delivering\n";
  // The reports held back since activityIs are printed here, and so after "delivering".
  activity->runPending();

  std::cout << lab->strRep() << ": " << lab->type()->qualifiedName() << '\n';
  print(lab, "  ");
}
