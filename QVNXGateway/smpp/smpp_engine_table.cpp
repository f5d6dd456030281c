/*
 * Ties id lookup and callback counting to one mutex. Hold finds the slot and raises its engine's
 * count in one locked step, so Detach either erases the slot first or waits for that Hold's
 * destructor.
 */
#include "QVNXGateway/smpp/smpp_engine_table.h"

namespace smpp {

EngineTable& EngineTable::Instance() {
  // Never destroyed: a kit thread may still look an id up while the process ends.
  static EngineTable* table = new EngineTable();
  return *table;
}

uint32_t EngineTable::Add(CPageEngineSMPP* engine, Side side) {
  std::lock_guard<std::mutex> lock(m_mutex);
  do {
    // After 0xFFFFFFFF numbering restarts at 1, so 0 stays free to mean no id; the loop passes
    // over ids still in use.
    m_last = m_last == 0xFFFFFFFFu ? 1 : m_last + 1;
  } while (m_slots.count(m_last) != 0);
  m_slots[m_last] = Slot{engine, side};
  return m_last;
}

void EngineTable::Remove(uint32_t id) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_slots.erase(id);
}

void EngineTable::Detach(CPageEngineSMPP* engine) {
  std::unique_lock<std::mutex> lock(m_mutex);
  std::erase_if(m_slots, [engine](const auto& slot) { return slot.second.engine == engine; });
  m_idle.wait(lock, [&] { return m_inside.count(engine) == 0; });
}

EngineTable::Hold::Hold(EngineTable& table, uint32_t id) : m_table(table) {
  std::lock_guard<std::mutex> lock(table.m_mutex);
  auto it = table.m_slots.find(id);
  if (it == table.m_slots.end()) return;
  m_engine = it->second.engine;
  m_side = it->second.side;
  table.m_inside[m_engine] += 1;
}

EngineTable::Hold::~Hold() {
  if (m_engine == nullptr) return;
  std::lock_guard<std::mutex> lock(m_table.m_mutex);
  // The entry must go at zero, since Detach waits for its absence.
  if (--m_table.m_inside[m_engine] == 0) {
    m_table.m_inside.erase(m_engine);
    m_table.m_idle.notify_all();
  }
}

}  // namespace smpp
