// What the initiator keeps to decide whether the acceptor's change crossed one of its own.
#include <gtest/gtest.h>

#include "kox/attrlog/crossings.h"
#include "kox/attrlog/out.h"

namespace {

using Kox::EntityId;
using Kox::NboAttrLog::Crossings;
using Place = Crossings::Place;

class CrossingsTest : public testing::Test {
 protected:
  // Writes a change of the place and notes it, as a sender does.
  void change(Place const& place) {
    out->write({place.entity, place.attribute, false, 4}, 1U);
    crossings.written(place);
  }

  Kox::Ptr<Kox::NboAttrLog::Out> const out = Kox::make<Kox::NboAttrLog::Out>(64 * 1024);
  Crossings crossings{*out, true};
  Place const passCount{EntityId(5), 0x108};
  Place const failCount{EntityId(5), 0x109};
  Place const otherRun{EntityId(7), 0x108};
};

// A place's latest change counts, and goes once the acceptor has taken it.
TEST_F(CrossingsTest, APlaceIsUnacknowledgedUntilItsLatestChangeIs) {
  change(passCount);  // 1
  change(failCount);  // 2
  change(passCount);  // 3
  crossings.acknowledged(1);
  EXPECT_TRUE(crossings.isUnacknowledged(passCount));
  EXPECT_TRUE(crossings.isUnacknowledged(failCount));
  crossings.acknowledged(2);
  EXPECT_TRUE(crossings.isUnacknowledged(passCount));
  EXPECT_FALSE(crossings.isUnacknowledged(failCount));
  EXPECT_EQ(crossings.size(), 1U);
  crossings.acknowledged(3);
  EXPECT_FALSE(crossings.isUnacknowledged(passCount));
  EXPECT_EQ(crossings.size(), 0U);
}

TEST_F(CrossingsTest, AnUnboundEntityIsForgotten) {
  change(passCount);
  change(failCount);
  change(otherRun);
  crossings.forget(EntityId(5));
  EXPECT_FALSE(crossings.isUnacknowledged(passCount));
  EXPECT_FALSE(crossings.isUnacknowledged(failCount));
  EXPECT_TRUE(crossings.isUnacknowledged(otherRun));
}

// The acceptor keeps nothing: it takes every change of the initiator's.
TEST_F(CrossingsTest, TheAcceptorKeepsNothing) {
  Crossings acceptors(*out, false);
  out->write({EntityId(5), 0x108, false, 4}, 1U);
  acceptors.written(passCount);
  EXPECT_EQ(acceptors.size(), 0U);
  EXPECT_FALSE(acceptors.isUnacknowledged(passCount));
}

// A place changed many times costs one record, however long the acceptor is silent.
TEST_F(CrossingsTest, APlaceChangedAgainAndAgainCostsOneRecord) {
  for (int round = 0; round < 10000; ++round) change(passCount);
  change(failCount);
  EXPECT_EQ(crossings.size(), 2U);
  crossings.acknowledged(10000);
  EXPECT_EQ(crossings.size(), 1U);
  EXPECT_TRUE(crossings.isUnacknowledged(failCount));
}

}  // namespace
