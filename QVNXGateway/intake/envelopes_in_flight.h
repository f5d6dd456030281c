#pragma once
// Envelopes of MTS-OUT that the message list took and that wait for their reports. An envelope stays in
// MTS-OUT until its reports are written, so that a stop, a full store or a directory that went away
// loses no message: what was not reported is taken again later in the run or at the next start, and
// the outcomes kept with it (page_outcomes.h) spare its finished pages a second sending. While it waits, the intake
// passes it over (MTS-OUT is read again from its beginning after each new mail).
//
// Any thread; the calls are serialised by the lock of the taken envelopes (section `intake` of
// process/process_state.h).

#include <string>

#include "platform/base/hresult.h"

// Remembers that the envelope `entryId` was taken into the message list.
void MarkEnvelopeTaken(const std::string& entryId);
// Forgets that `entryId` was taken, leaving it in MTS-OUT: a later pass takes it again (its reports
// could not be written; the outcomes of its pages are kept with it, page_outcomes.h).
void ReleaseTakenEnvelope(const std::string& entryId);
// Whether `entryId` was taken and not yet finished.
bool IsEnvelopeTaken(const std::string& entryId);
// The envelope `entryId` is finished (its reports are written, or reports are off): it is deleted from
// MTS-OUT and forgotten. E_FAIL when it could not be deleted (an error event says so; it stays taken, so
// it is not paged twice in this run).
[[nodiscard]] HRESULT FinishTakenEnvelope(const std::string& entryId);
