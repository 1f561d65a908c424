// The memory that a link takes over a long life, and the stack that it takes for a deep tree.
#include <malloc.h>

#include "tests/link/fixture.h"

// Present only under a sanitizer, which has a heap of its own.
extern "C" [[gnu::weak]] std::size_t __sanitizer_get_current_allocated_bytes();

namespace {

using namespace Support;
using Scale = LinkTest;

// Counts what malloc has handed out: texts come straight from there, the rest by operator new.
class HeapGrowth {
 public:
  // What may come and go in the allocator's caches of freed blocks.
  static constexpr std::int64_t noise = 32 * KiB;

  std::int64_t bytes() const { return inUse() - start_; }

 private:
  static std::int64_t inUse() {
    if (__sanitizer_get_current_allocated_bytes) return __sanitizer_get_current_allocated_bytes();
    auto const heap = mallinfo2();
    return heap.uordblks + heap.hblkhd;
  }

  std::int64_t const start_ = inUse();
};

TEST_F(Scale, AStalledPeerCostsOnlyTheBuffer) {
  source = std::make_unique<Link>(Link::End::initiator);  // With the default buffer.
  auto const run = lab->testIs("ping")->runIs(1);
  replicate();
  for (auto const& change : std::initializer_list<std::function<void(unsigned)>>{
           [&](unsigned round) { run->passCountIs(round); },
           [&](unsigned round) { run->outputIs(std::to_string(round)); },
           [&, name = Kox::Name("again")](unsigned) {
             lab->subdirDel(name);
             lab->subdirIs(name);
           }}) {
    HeapGrowth const growth;
    for (unsigned round = 1; round <= 1'000'000; ++round) change(round);
    EXPECT_LT(growth.bytes(), std::int64_t{MiB});
    EXPECT_EQ(settle(), "");
  }
}

struct Churn {
  char const* name;
  unsigned rounds;
  bool isDeferred;
  bool replicaWrites;
};

class ScriptsThatComeAndGo : public LinkTest, public testing::WithParamInterface<Churn> {};

INSTANTIATE_TEST_SUITE_P(, ScriptsThatComeAndGo,
                         testing::Values(Churn{"atOnce", 100'000, false, false},
                                         Churn{"deferred", 100'000, true, false},
                                         Churn{"atTheReplica", 10'000, true, true}),
                         [](auto const& churn) { return churn.param.name; });

TEST_P(ScriptsThatComeAndGo, LeaveBothEndsAsLargeAsTheyBegan) {
  Kox::FlagSet const flags = GetParam().isDeferred ? Flag::alwaysDefer : 0;
  connect(flags);
  auto const replica = replicate(flags);
  auto const writer = GetParam().replicaWrites ? replica : lab;
  auto const play = [&](unsigned round) {
    Kox::Name const name(std::to_string(round));
    writer->testIs(name)->runIs(round);
    writer->test(name)->runIs(round + 1);
    pump(*source, *mirror);
    writer->test(name)->runDelAll();
    writer->testDel(name);
  };

  play(0);
  HeapGrowth const growth;
  for (unsigned round = 1; round <= GetParam().rounds; ++round) play(round);
  EXPECT_EQ(settle(), "");
  EXPECT_LT(growth.bytes(), HeapGrowth::noise);
}

TEST_F(Scale, ReconnectingLeavesBothEndsAsLargeAsTheyBegan) {
  Ptr<Zorva::Dir> const other = cycles.keep(Zorva::dirFactory("other"));
  fillSample(*other);
  fillSample(*lab);
  lab->contextIs(other);
  lab->suite("nightly")->nodeIs(1, other->suite("nightly"));
  auto const replica = replicate();
  auto const play = [&](unsigned round) {
    reconnect(replica);
    carry(*source, *mirror, round * 37 % 6000);  // This connection is lost part of the way.
    reconnect(replica);
    fillSample(*replica->subdirIs("swept"));
    pump(*source, *mirror);
  };

  for (unsigned round = 0; round < 10; ++round) play(round);
  HeapGrowth const growth;
  for (unsigned round = 0; round < 300; ++round) play(round);
  EXPECT_LT(growth.bytes(), HeapGrowth::noise);
  EXPECT_EQ(settle(), "");
}

TEST_F(Scale, ClosingFreesEverythingInTheMiddleOfATextAndAPass) {
  auto const script = lab->testIs("dump");
  for (unsigned id = 0; id < 20'000; ++id) script->runIs(id);
  HeapGrowth const growth;
  script->run(0)->outputIs(longText(8 * MiB));
  lab->contextIs(script->run(0));
  source->publish(lab);
  for (int round = 0; round < 20; ++round) carry(*source, *mirror);
  script->run(0)->outputIs("");  // Only the flow holds the text now.
  ASSERT_THAT(copy()->test("dump")->runMap().count(),
              testing::AllOf(testing::Gt(1000U), testing::Lt(20'000U)));
  ASSERT_GT(growth.bytes(), std::int64_t{8 * MiB});

  source->close();
  mirror->close();
  EXPECT_LT(growth.bytes(), std::int64_t{4 * smallestBuffer});  // The buffers go with the links.
  connect();
  EXPECT_LT(growth.bytes(), HeapGrowth::noise);
}

TEST_F(Scale, ATreeAHundredThousandDeepNeedsNoStack) {
  Ptr<Zorva::Dir> bottom = lab;
  for (int depth = 0; depth < 100'000; ++depth) bottom = bottom->subdirIs("d");
  auto const replica = replicate();
  // From here on, a first transfer has to announce the whole way down at once.
  lab->contextIs(std::exchange(bottom, nullptr));
  pump(*source, *mirror);
  Witness const copyOfBottom(replica->context());
  reconnect(replica);
  pump(*source, *mirror);
  int depth = 0;
  for (auto entity = replica->context(); entity != replica; entity = entity->parent()) ++depth;
  EXPECT_EQ(depth, 100'000);
  EXPECT_FALSE(copyOfBottom.sawDeath());

  Link second(Link::End::initiator);
  Link closing(Link::End::acceptor);
  second.publish(lab);
  carry(second, closing);
  second.close();
  closing.close();

  lab->contextIs(nullptr);
  lab->subdirDel("d");
  EXPECT_EQ(settle(), "");
  EXPECT_TRUE(copyOfBottom.sawDeath());
}

}  // namespace
