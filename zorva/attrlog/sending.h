// The decisions of the sending side that are the same for every entity type.
#pragma once

#include <span>

#include "kox/attrlog/stream_adapter.h"

namespace Zorva {

using Adapter = Kox::Entity::KoxNboAttrLogSa;

// An attribute, and where to find its descriptor should a read-only proxy have to refuse it.
struct Streamed {
  Kox::AttributeId id;
  Kox::KoxAttr const* (*descriptor)(Kox::AttributeId);
};

enum class Permission {
  notYet,  // The sync mode is changing. What is owed stays owed.
  waits,   // The attribute is arriving, or the peer's transfer may yet sweep the member. The change
           // waits in the flow until then.
  never,   // The adapter is silent, or the change came from its own peer.
  granted,
};

// Raises Kox::ReadOnlyException for a read-only proxy.
Permission permissionToSend(Adapter&, Streamed);
// The same for the notification of a change, which uses up `Flag::applyingInbound`.
Permission permissionToSendChange(Adapter&, Streamed);

// Whether the adapter acts on the end marker of the peer's pass over that collection: sweeps it.
bool isSweeping(Adapter const&, Kox::AttributeId);

// Whether to write a value or a key now. If not, the adapter has a flow in which to mark it, unless
// its log has closed.
bool writesNow(Adapter&, Kox::AttributeId, bool isCollection);

// The change cannot go yet, and waits in the adapter's flow. Answers false when the log grants
// none, and so nothing is owed.
bool defer(Adapter&, Kox::AttributeId);

// An identifier is not available yet: gives the adapter a flow that is marked as interrupted.
void interrupt(Adapter&, Kox::AttributeId);

// Writes a record. One that names other entities is written over again whenever one of them had to
// be announced first.
template <class Write>
void writeWithAnnouncements(bool namesEntities, Write const& write) {
  for (;;) {
    try {
      Kox::Expect const guard(Kox::Exception::attrLogRecordId);
      return write();
    } catch (Kox::AttrLogRecordException const&) {
      if (!namesEntities) throw;
    }
  }
}

// The same, but answers false and interrupts the flow when one cannot be announced yet.
template <class Write>
bool writeOrInterrupt(Adapter& adapter, Kox::AttributeId id, bool namesEntities,
                      Write const& write) {
  try {
    writeWithAnnouncements(namesEntities, write);
    return true;
  } catch (Kox::EntityIdUnavailableException const&) {
    if (!namesEntities) throw;
    interrupt(adapter, id);
    return false;
  }
}

// Sends as many chunks as may go now; the flow keeps the place. Answers whether that was all.
// Outside a resume it is at most one, and none if the adapter has a flow.
bool sendChunks(Adapter&, Kox::AttributeId, Kox::String8 const& text);

// The flags for the adapter of one of the owner's members.
Kox::FlagSet inheritedFlags(Adapter const& owner);
// What follows the announcement of a member: its flags, and its transfer unless it is brand new.
// `isFresh`: the member had no adapter on this log until its announcement.
void continueAnnouncement(Adapter& owner, Adapter& member, bool isFresh);

// Whether the change being notified is one that the adapter's own peer has asked for.
bool isApplyingInbound(Adapter const&);
// Answers such a change of an owned collection by writing nothing. A member that was added gets an
// adapter under the identifier at which the log's reader stands.
void bindAnnouncedMember(Adapter& owner, Kox::Entity* member);

// One attribute of a resume. `run` sends what is owed of it and answers whether that is finished.
struct ResumeStep {
  Kox::AttributeId id;
  bool comesInPieces;  // A text or a collection.
  bool (*run)(Adapter&);
};

// Clears the interruption and sends the pending abort markers.
void beginResume(Adapter&, Kox::NboAttrLog::FlowOut&);
// Runs the steps from the one with that number on. Answers where to go on next time, or 0.
Kox::AttributeId runSteps(Adapter&, Kox::NboAttrLog::FlowOut&, std::span<ResumeStep const>,
                          Kox::AttributeId from);

}  // namespace Zorva
