#pragma once
// One batch of MTS-OUT rows taken in: each envelope (class containing "ENVELOPE.IPM") has its recipients
// processed and becomes a message of the message list with its calls; it stays in MTS-OUT until its
// reports are written (envelopes_in_flight.h), or is deleted at once when reports are off (one that
// cannot be deleted stays taken, so it is not paged twice). An envelope whose recipients cannot be
// processed gets an event saying why and a non-delivery report (diagnostic code 15) for every
// recipient, and is deleted once that report is written (otherwise it stays for the next pass); a
// message of another class is logged (event 1001) and deleted; a message file that cannot be read is
// moved out of the store's folders (mapi::UnreadableDirectory) with one event; a row that cannot be
// opened otherwise, or is no message, an envelope already taken, and an envelope the message list could
// not take (its lock busy) stay for a later fetch.
//
// Runs on an intake worker under the process-wide dispatch lock. A batch started after the stop was
// seen (IsGatewayShutdown), or while another batch runs, returns at once and leaves its rows in MTS-OUT.

#include <cstdint>
#include <string>

#include "QVNXGateway/intake/new_mail_handler.h"
#include "platform/base/hresult.h"
#include "platform/mapi/store.h"

// The diagnostic code of the non-delivery report for an envelope that cannot be taken.
inline constexpr int32_t kNdrDiagUnprocessable = 15;

uint32_t ProcessMtsOutBatch(NewMailHandlerBlock& block);

// Deletes one message of `folder`. S_OK or E_FAIL.
[[nodiscard]] HRESULT DeleteFromFolder(qvnx::mapi::Folder& folder, const qvnx::mapi::EntryId& entryId);
