#include "QVNXGateway/dispatch/smpp_engines.h"

#include "QVNXGateway/smpp/smpp_kit.h"

SmppEngines::SmppEngines(qvnx::sync::CriticalSection& dispatchLock, const std::string& kitConfigFile,
                         qvnx::smsc::SxCallback callback)
    : m_dispatchLock(dispatchLock), m_kitUp(StartSmscKit(kitConfigFile, callback)) {}

SmppEngines::~SmppEngines() {
  DeleteAll([] {});
  ReleaseKit();
}

void SmppEngines::ReleaseKit() {
  if (!m_kitUp) return;
  m_kitUp = false;
  uint32_t result = 0;
  // A failed release leaves nothing to undo: the kit is gone either way, and the service is ending.
  (void)qvnx::smsc::sx_release(&result);
}

SmppEngineSlot* SmppEngines::Find(const std::string& accessEntry) {
  for (auto& slot : m_slots) {
    if (slot->AccessEntry == accessEntry) return slot.get();
  }
  return nullptr;
}

SmppEngineSlot* SmppEngines::Add(std::unique_ptr<SmppEngineSlot> slot) {
  m_slots.push_back(std::move(slot));
  return m_slots.back().get();
}
