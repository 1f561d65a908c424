/*
 * Checks the order in which reactors hear a change when they act for an owner named by
 * koxRawReactor. Delegates of stream adapters go before the others, newest first, and the others
 * keep the order in which they joined. Attaching a, b, c and d, with adapters behind b and c,
 * therefore gives c, b, a, d.
 */
#include <gtest/gtest.h>

#include "tests/support/recorder.h"

namespace {

using Zorva::Config;

// A recorder that reacts on behalf of an owner.
struct Delegate : Support::Recorder<Config> {
  using Recorder::Recorder;
  Kox::PtrInterface::NotifieeConst* koxRawReactor() const override { return owner.ptr(); }
  Kox::Ptr<Kox::PtrInterface::NotifieeConst> owner;
};

// It watches no entity itself.
auto streamAdapter() { return Kox::make<Config::KoxNboAttrLogSa>(0, nullptr, 0, nullptr, nullptr); }

TEST(ReactorOrder, StreamAdaptersComeFirstAndTheNewestLeads) {
  Support::Journal journal;
  auto const config = Zorva::configFactory("config");
  auto const attach = [&](char const* prefix, Kox::Ptr<Kox::PtrInterface::NotifieeConst> owner) {
    auto delegate = Kox::make<Delegate>(journal, prefix);
    // The owner has to be set before the delegate joins the list, as its place there depends on
    // it.
    delegate->owner = std::move(owner);
    delegate->isRegisteredNotifieeIs(true);
    delegate->notifierIs(config);
    return delegate;
  };
  auto const a = attach("a.", Kox::make<Config::Notifiee>());
  auto const b = attach("b.", streamAdapter());
  auto const c = attach("c.", streamAdapter());
  auto const d = attach("d.", nullptr);
  config->modTimeIs(1);
  EXPECT_EQ(journal.take(), "c.modTime b.modTime a.modTime d.modTime");
}

}  // namespace
