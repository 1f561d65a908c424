// Both maps and their iterators, against std::map.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <random>
#include <vector>

#include "kox/kox.h"

namespace {

using Kox::Ptr;

// Mirrors the word bit by bit, lowest bit first, so 1 becomes 0x80000000. The expected order of
// the hashed maps rests on this and not on Kox::bitReverse, which has its own test.
unsigned reversed(unsigned word) {
  unsigned result = 0;
  for (int bit = 0; bit < 32; ++bit) result = result << 1 | (word >> bit & 1);
  return result;
}

// Items constructed minus items destroyed, shared by the tests here; a test must end at zero or
// the next one miscounts.
std::size_t liveItems = 0;
std::size_t keyReads = 0;

template <class Key>
struct Item : Kox::PtrInterface, Kox::RbTreeNode {
  explicit Item(Key key) : key(key) { ++liveItems; }
  ~Item() override { --liveItems; }
  Key fwkKey() const {
    ++keyReads;
    return key;
  }

  Key const key;
  Ptr<Item> fwkHmNext_;
};

// A key of which eight share each hash.
struct Colliding {
  // The random test draws numbers below 296, which is 8 * 37, hence eight numbers to a hash.
  unsigned hash() const { return number % 37; }
  auto operator<=>(Colliding const&) const = default;
  unsigned number = 0;
};

// Each kind of map: how a number becomes a key, and the rank that orders the keys.
struct HashedNumbers {
  using Map = Kox::HashMap<Item<unsigned>, unsigned, Item<unsigned>>;
  // Multiples of three are mirrored into the high bits, so 3 becomes 0xc0000000 while 4 stays 4.
  // The keys thus vary at both ends of the word.
  static unsigned key(unsigned number) { return number % 3 ? number : reversed(number); }
  // The expected order is that of the mirrored key: 2 gives 0x40000000 and so comes before 1,
  // which gives 0x80000000.
  static auto rank(unsigned key) { return reversed(key); }
};
struct HashedNames {
  using Map = Kox::HashMap<Item<Kox::Name>, Kox::Name, Item<Kox::Name>>;
  static Kox::Name key(unsigned number) { return number ? std::to_string(number) : ""; }
  // The key breaks ties between equal hashes; without it two names could share one rank, and the
  // model would lose a member.
  static auto rank(Kox::Name const& key) { return std::pair(reversed(key.hash()), key); }
};
struct HashedCollisions {
  using Map = Kox::HashMap<Item<Colliding>, Colliding, Item<Colliding>>;
  static Colliding key(unsigned number) { return {number}; }
  static auto rank(Colliding key) { return std::pair(reversed(key.hash()), key.number); }
};
struct Tree {
  using Map = Kox::RbTreeMap<Item<unsigned>, unsigned, Item<unsigned>>;
  static unsigned key(unsigned number) { return HashedNumbers::key(number); }
  static auto rank(unsigned key) { return key; }
};

// Checks the links and colours from `node` down, and answers the black nodes on each path.
int blackHeight(Kox::RbTreeNode const* node, Kox::RbTreeNode const* parent) {
  if (!node) return 0;
  EXPECT_EQ(node->treeParent(), parent);
  // A red node needs a black parent. A red root fails too, as it has no parent.
  EXPECT_FALSE(node->treeIsRed() && (!parent || parent->treeIsRed()));
  int const height = blackHeight(node->treeLeft(), node);
  EXPECT_EQ(blackHeight(node->treeRight(), node), height);
  return height + !node->treeIsRed();
}

// Applies each change to the map under test and to a std::map keyed by rank, so that both should
// iterate alike. The model holds raw pointers, and the members live by the map's references.
template <class Kind>
class Maps : public testing::Test {
 protected:
  using Map = typename Kind::Map;
  using Key = typename Map::Key;
  using Member = typename Map::Member;
  using Iterator = typename Map::Iterator;
  using Model = std::map<decltype(Kind::rank(Key())), Member*>;

  Member* at(typename Model::iterator it) { return it == model.end() ? nullptr : it->second; }

  void insert(Key const& key) {
    if (map[key]) return;
    auto const version = map.version();
    auto const member = Kox::make<Member>(key);
    map.newMember(member);
    model[Kind::rank(key)] = member.ptr();
    EXPECT_NE(map.version(), version);
  }

  void remove(Key const& key) {
    auto const version = map.version();
    Member* const expected = at(model.find(Kind::rank(key)));
    // The returned reference keeps the removed member alive for the comparison. Later lines test
    // expected for null but do not follow it.
    EXPECT_EQ(map.deleteMember(key).ptr(), expected);
    model.erase(Kind::rank(key));
    // Removing an absent key must leave the version as it was.
    EXPECT_EQ(map.version() != version, expected != nullptr);
  }

  void advanceOrSeek(Iterator& it, Key const& key) {
    // An iterator on a member goes to the first rank above its key, even if that member has since
    // been removed. An iterator at the end is placed anew and may land on the key itself.
    Member* const expected =
        at(it ? model.upper_bound(Kind::rank(it.key())) : model.lower_bound(Kind::rank(key)));
    if (it) {
      it.advance();
    } else {
      it = Iterator(&map, key);
    }
    EXPECT_EQ(it.ptr(), expected);
    // A bookmark is expected only on a member whose key differs from the default key.
    EXPECT_EQ(it.hasBookmark(), expected && expected->key != Key());
  }

  void checkWhole() {
    Iterator it(&map);
    for (auto const& entry : model) {
      ASSERT_EQ(it.ptr(), entry.second);
      it.advance();
    }
    EXPECT_FALSE(it);
    if constexpr (std::is_same_v<Kind, Tree>) blackHeight(map.root(), nullptr);
  }

  Map map;
  Model model;
};

using Kinds = testing::Types<HashedNumbers, HashedNames, HashedCollisions, Tree>;
// The empty last argument fills the macro's variadic part, whose absence some compilers warn
// about.
TYPED_TEST_SUITE(Maps, Kinds, );

TYPED_TEST(Maps, FollowTheModelThroughRandomChanges) {
  // The fixed seed repeats the same sequence on every run, so a reported step can be reproduced.
  std::mt19937 random(20);
  std::vector<typename TestFixture::Iterator> iterators(4);
  for (unsigned step = 0; step < 60'000 && !this->HasFailure(); ++step) {
    // Tides fill the map and drain it to nothing, so that it grows afresh many times.
    bool const filling = step / 1500 % 2 == 0;
    auto const key = TypeParam::key(random() % 296);
    auto& it = iterators[random() % iterators.size()];
    unsigned const action = random() % 10;
    // While filling, actions 0 to 4 insert and 5 removes; while draining, 0 inserts and 1 to 5
    // remove. The rest work on an iterator.
    if (action < (filling ? 5U : 1U)) {
      this->insert(key);
    } else if (action < 6) {
      // Odd actions remove the drawn key, which may be absent. Actions 2 and 4, reached here only
      // while draining, remove the first member, so the map really does run empty.
      this->remove(action % 2 || this->model.empty() ? key : this->model.begin()->second->fwkKey());
    } else if (action == 6 && it) {
      this->remove(it.key());
    } else {
      this->advanceOrSeek(it, key);
    }
    EXPECT_EQ(this->map.count(), this->model.size()) << "step " << step;
    EXPECT_EQ(this->map[key], this->at(this->model.find(TypeParam::rank(key))));
    EXPECT_EQ(this->map.first(), this->at(this->model.begin()));
    if (step % 16 == 0) this->checkWhole();
  }
  // The iterators go first, since one may still hold a member that was already removed and would
  // count as live.
  iterators.clear();
  EXPECT_EQ(liveItems, this->model.size());
}

TYPED_TEST(Maps, ReleaseTheirMembersWhenTheyGo) {
  {
    typename TestFixture::Map map;
    for (unsigned number = 0; number < 100; ++number) {
      map.newMember(Kox::make<typename TestFixture::Member>(TypeParam::key(number)));
    }
    EXPECT_EQ(liveItems, 100U);
  }
  EXPECT_EQ(liveItems, 0U);
}

TEST(HashMap, BitReverseMirrorsTheWord) {
  for (unsigned bit = 0; bit < 32; ++bit) EXPECT_EQ(Kox::bitReverse(1U << bit), 1U << (31 - bit));
  EXPECT_EQ(Kox::bitReverse(31), 0xf8000000);
}

TEST(HashMap, IteratorOfNoMapIsAtTheEnd) { EXPECT_FALSE(HashedNumbers::Map::Iterator(nullptr)); }

TEST(HashMap, WorkPerMemberDoesNotGrowWithTheMap) {
  for (unsigned const size : {1'000U, 100'000U}) {
    // Both sizes start from zero reads and must stay under the same 16 reads per member, so work
    // that rises with the size would fail at 100,000.
    keyReads = 0;
    HashedNames::Map map;
    for (unsigned i = 0; i < size; ++i) {
      map.newMember(Kox::make<Item<Kox::Name>>(HashedNames::key(i)));
    }
    map.emptyAllBucketsG();
    EXPECT_LT(keyReads / size, 16U) << size << " members";
  }
}

TEST(RbTreeMap, AnEqualKeyTakesTheOldMembersPlace) {
  Tree::Map map;
  for (unsigned key = 0; key < 10; ++key) map.newMember(Kox::make<Item<unsigned>>(key));
  for (unsigned key = 0; key < 10; ++key) {
    // The iterator stands on the old member while an equal key replaces it, and must then go on to
    // the next key. For key 9 there is none, and both sides are null.
    Tree::Map::Iterator it(&map, key);
    auto const replacement = Kox::make<Item<unsigned>>(key);
    map.newMember(replacement);
    EXPECT_EQ(map[key], replacement.ptr());
    it.advance();
    EXPECT_EQ(it.ptr(), map[key + 1]);
    blackHeight(map.root(), nullptr);
  }
  EXPECT_EQ(map.count(), 10U);
  EXPECT_EQ(liveItems, 10U);
}

}  // namespace
