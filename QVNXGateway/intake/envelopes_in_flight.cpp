/*
 * Keeps the identifiers of taken envelopes as a set in the process-wide intake state, each access
 * under `taken_lock`. An identifier leaves the set by release, which does not touch the message,
 * or by finishing, which deletes the message first. The set is held in memory, so a restart begins
 * without it.
 */
#include "QVNXGateway/intake/envelopes_in_flight.h"

#include <mutex>

#include "QVNXGateway/events/event_writers.h"
#include "QVNXGateway/events/message_ids.h"
#include "QVNXGateway/exchange/gateway_mapi_objects.h"
#include "QVNXGateway/intake/mts_out_batch.h"
#include "QVNXGateway/process/process_state.h"

namespace {

IntakeState& State() { return Process().intake; }

}  // namespace

void MarkEnvelopeTaken(const std::string& entryId) {
  IntakeState& s = State();
  std::lock_guard<std::mutex> g(s.taken_lock);
  s.taken_envelopes.insert(entryId);
}

void ReleaseTakenEnvelope(const std::string& entryId) {
  IntakeState& s = State();
  std::lock_guard<std::mutex> g(s.taken_lock);
  s.taken_envelopes.erase(entryId);
}

bool IsEnvelopeTaken(const std::string& entryId) {
  IntakeState& s = State();
  std::lock_guard<std::mutex> g(s.taken_lock);
  return s.taken_envelopes.count(entryId) != 0;
}

HRESULT FinishTakenEnvelope(const std::string& entryId) {
  std::shared_ptr<qvnx::mapi::Folder> mtsOut = GetMtsOutFolder();
  if (!mtsOut || FAILED(DeleteFromFolder(*mtsOut, entryId))) {
    ReportErrorEvent(kEventText, "A finished envelope could not be deleted from MTS-OUT; it is passed over until "
                                 "the next start, which takes it again.");
    return E_FAIL;
  }
  // The identifier is erased only after the delete succeeded, so IsEnvelopeTaken answers true
  // throughout it.
  IntakeState& s = State();
  std::lock_guard<std::mutex> g(s.taken_lock);
  s.taken_envelopes.erase(entryId);
  return S_OK;
}
