#include "QVNXGateway/intake/envelopes_in_flight.h"

#include <mutex>
#include <set>

#include "QVNXGateway/events/event_writers.h"
#include "QVNXGateway/events/message_ids.h"
#include "QVNXGateway/exchange/gateway_mapi_objects.h"
#include "QVNXGateway/intake/mts_out_batch.h"

namespace {

std::mutex g_lock;
std::set<std::string> g_taken;

}  // namespace

void MarkEnvelopeTaken(const std::string& entryId) {
  std::lock_guard<std::mutex> g(g_lock);
  g_taken.insert(entryId);
}

bool IsEnvelopeTaken(const std::string& entryId) {
  std::lock_guard<std::mutex> g(g_lock);
  return g_taken.count(entryId) != 0;
}

HRESULT FinishTakenEnvelope(const std::string& entryId) {
  std::shared_ptr<qvnx::mapi::Folder> mtsOut = GetMtsOutFolder();
  if (!mtsOut || FAILED(DeleteFromFolder(*mtsOut, entryId))) {
    ReportErrorEvent(kEventText, "A reported envelope could not be deleted from MTS-OUT; it is taken again at "
                                 "the next start.");
    return E_FAIL;
  }
  std::lock_guard<std::mutex> g(g_lock);
  g_taken.erase(entryId);
  return S_OK;
}

void ForgetTakenEnvelopesForTest() {
  std::lock_guard<std::mutex> g(g_lock);
  g_taken.clear();
}
