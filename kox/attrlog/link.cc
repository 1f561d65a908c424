#include "kox/attrlog/link.h"

#include "kox/attrlog/anatomy.h"
#include "kox/attrlog/demuxer.h"
#include "kox/attrlog/receiver.h"
#include "kox/core/scope_guard.h"
#include "kox/core/strep.h"

namespace Kox::NboAttrLog {
namespace {

// Room for a full chunk beside the unsent remains of another.
constexpr std::size_t minBufferBytes = std::size_t{64} * 1024;

void requireHostFlags(FlagSet flags) {
  if (flags.hasAny(~Flag::hostBits)) {
    throwRangeException("a link takes only the read-only flags and the defer flag");
  }
}

Ptr<Demuxer> newDemuxer(Link::End end, LinkOptions const& options) {
  if (options.bufferBytes < minBufferBytes) throwRangeException("bufferBytes is below 64 KiB");
  requireHostFlags(options.replicaFlags);
  bool const initiates = end == Link::End::initiator;
  return make<Demuxer>(
      initiates ? Demuxer::End::initiator : Demuxer::End::acceptor,
      make<Out>(options.bufferBytes, make<In>(), initiates ? "acceptor" : "initiator"));
}

[[noreturn]] void rethrowAsKoxException(std::exception_ptr const& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (Exception const&) {
    throw;
  } catch (std::exception const& other) {
    throw AttrLogException("the link failed: " + String8(other.what()));
  } catch (...) {
    throw AttrLogException("the link failed with an unknown exception");
  }
}

}  // namespace

// Counted, because a reactor may destroy the Link in the middle of one of these calls.
class Link::Endpoint : public PtrInterface {
 public:
  Endpoint(End end, LinkOptions const& options)
      : demuxer_(newDemuxer(end, options)), receiver_(*demuxer_, options.replicaFlags) {}

  void publish(Ptr<Entity> const& root, FlagSet flags) {
    requireHostFlags(flags);
    requireRoot(root);
    Custody& custody = demuxer_->custody();
    auto const adapter = demuxer_->announcedAdapter(*root);
    if (custody.awaits(*root) || (adapter && !demuxer_->isOwn(adapter->entityId()))) {
      throwRangeException(fullNameExcerpt(root->fullName().view()) + " belongs to the peer");
    }
    custody.publishedIs(*root);
    try {
      demuxer_->announcer().publish(*root, flags);
    } catch (...) {
      custody.publishedDel(*root);
      throw;
    }
  }

  void adopt(Ptr<Entity> const& root) {
    requireRoot(root);
    if (root->koxNboAttrLogSa(demuxer_->out())) {
      throwRangeException(fullNameExcerpt(root->fullName().view()) + " is on this link already");
    }
    if (!root->koxAttrLogType()->isBuiltFromNameAlone()) {
      throwRangeException("only an entity that is known by its name can be adopted");
    }
    demuxer_->custody().adopt(*root);
  }

  Ptr<Entity> replica(Name const& name) const { return demuxer_->custody().replica(name); }

  std::span<std::byte const> outgoing() {
    if (!busy_) work([this] { sendWhatIsOwed(); });
    return demuxer_->isOpen() ? demuxer_->out()->outgoing() : std::span<std::byte const>();
  }

  void sent(std::size_t count) {
    if (demuxer_->isOpen()) demuxer_->out()->sent(count);
  }

  void receive(std::span<std::byte const> bytes) {
    if (busy_) throwInternalException("receive was called from inside the same link");
    if (!demuxer_->hasFailure()) requireOpen();
    work([&] { receiver_.receive(bytes); });
  }

  bool idle() const {
    if (!demuxer_->isOpen()) return !demuxer_->hasFailure();
    Out const& out = *demuxer_->out();
    return out.unsentBytes() == 0 && demuxer_->scheduler().empty() &&
           demuxer_->announcer().owesNothing() && !owesSettlement() && !out.owesAcknowledgement();
  }

  void close() noexcept {
    closedByHost_ = true;
    demuxer_->shutDown();
    demuxer_->takeFailure();
    if (!busy_) tearDown();
  }

 private:
  // Runs something that may call reactors. Nothing is torn down under its feet.
  template <class Work>
  void work(Work const& job) {
    demuxer_->claimForThisThread();
    try {
      busy_ = true;
      ScopeGuard const done([this] { busy_ = false; });
      if (demuxer_->isOpen()) job();
    } catch (...) {
      demuxer_->failureIs(std::current_exception());
    }
    if (demuxer_->isOpen()) return;
    std::exception_ptr const failure = demuxer_->takeFailure();
    tearDown();
    if (failure) rethrowAsKoxException(failure);
  }

  void tearDown() noexcept {
    busy_ = true;
    demuxer_->close();
    if (closedByHost_) letGo(demuxer_->custody().surrenderReplicas());
    busy_ = false;
  }

  void sendWhatIsOwed() {
    Out& out = *demuxer_->out();
    // Or a peer that never reads could have one long name announced again and again.
    if (!out.fitsLargestMessage()) return;
    demuxer_->announcer().announceForgotten();
    demuxer_->scheduler().run(out);
    if (demuxer_->scheduler().hasReadyFlows()) return;
    // A copy that the peer released while this end owed changes is emptied once none named it.
    if (demuxer_->scheduler().empty()) demuxer_->custody().ownChangesSent();
    // A flow that waits still owes a change, which may refer to an entity of the peer's that this
    // end has dropped meanwhile: the peer keeps that entity until it hears that nothing is owed.
    if (owesSettlement() && demuxer_->scheduler().empty()) {
      settledRequests_ = receiver_.requestsRead();
      if (settledRequests_ == 0) {
        out.write({logId, Message::settled});
      } else {
        out.write({logId, Message::settled}, static_cast<unsigned>(settledRequests_));
      }
      settledAt_ = out.substantiveEnd();
      demuxer_->custody().settledHere();
    }
    // An acceptor that has taken changes and has nothing of its own to say tells the initiator how
    // far it has come, so that the initiator can forget what it kept to decide crossings.
    out.writeAcknowledgement();
  }

  // The peer keeps what this end has dropped of its entities until it hears that nothing is owed,
  // and that its requests have been read and so their answers sent.
  bool owesSettlement() const {
    return demuxer_->knowsPeerEntities() && (demuxer_->out()->substantiveEnd() != settledAt_ ||
                                             receiver_.requestsRead() != settledRequests_);
  }

  void requireOpen() const {
    if (!demuxer_->isOpen()) throw AttrLogException("the link is closed");
  }

  void requireRoot(Ptr<Entity> const& root) const {
    requireOpen();
    if (!ValidPtr(root)->koxAttrLogType() || root->isDying()) {
      throwRangeException(fullNameExcerpt(root->fullName().view()) + " cannot be replicated");
    }
    if (replicableParent(*root)) {
      throwRangeException(fullNameExcerpt(root->fullName().view()) +
                          " is a member, and a link carries whole trees");
    }
  }

  Ptr<Demuxer> const demuxer_;
  Receiver receiver_;
  Out::Position settledAt_ = 0;
  std::uint32_t settledRequests_ = 0;
  bool busy_ = false;
  bool closedByHost_ = false;
};

Link::Link(End end, LinkOptions options) : endpoint_(make<Endpoint>(end, options)) {}
Link::~Link() { close(); }

void Link::publish(Ptr<Entity> const& root, FlagSet flags) { endpoint_->publish(root, flags); }
void Link::adopt(Ptr<Entity> const& root) { endpoint_->adopt(root); }
Ptr<Entity> Link::replica(Name const& name) const { return endpoint_->replica(name); }
std::span<std::byte const> Link::outgoing() { return Ptr(endpoint_)->outgoing(); }
void Link::sent(std::size_t count) { endpoint_->sent(count); }
void Link::receive(std::span<std::byte const> bytes) { Ptr(endpoint_)->receive(bytes); }
bool Link::idle() const { return endpoint_->idle(); }
void Link::close() { Ptr(endpoint_)->close(); }

}  // namespace Kox::NboAttrLog
