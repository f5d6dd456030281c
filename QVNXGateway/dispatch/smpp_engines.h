#pragma once
// SmppEngines: the SMSC kit's life and the SMPP engines that outlive single calls, one per SMPP access
// entry. The kit starts when the list is built and is released by ReleaseKit (or the destructor); the
// engines are kept in slots that the dispatch pass adds and the call workers fill.
//
// Locks: the slot list is guarded by the dispatcher's dispatch lock (not owned); Find and Add are called
// with it held, DeleteAll takes it.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "QVNXGateway/engine/page_engine.h"
#include "platform/smsc/smsc.h"
#include "platform/sync/critical_section.h"

// One SMPP engine of the list. The slot is added (busy, without engine) by the pass that starts the
// first call for its entry, so a second worker never builds a second engine; that worker builds the
// engine and stores it under the dispatch lock.
struct SmppEngineSlot {
  std::string AccessEntry;             // compared byte for byte
  std::unique_ptr<PageEngine> Engine;  // none until the first worker built it
  std::atomic<int32_t> Busy{0};        // a worker uses the engine (set in the pass, cleared by the worker)
};

class SmppEngines {
 public:
  // Starts the kit with `kitConfigFile` and the kit callback (event 4003 when it cannot).
  SmppEngines(qvnx::sync::CriticalSection& dispatchLock, const std::string& kitConfigFile,
              qvnx::smsc::SxCallback callback);
  // Destroys the engines and releases the kit when that was not done yet.
  ~SmppEngines();
  SmppEngines(const SmppEngines&) = delete;
  SmppEngines& operator=(const SmppEngines&) = delete;

  bool KitUp() const { return m_kitUp; }
  // Releases the kit when it is up (after DeleteAll: the engines use it).
  void ReleaseKit();

  // The slot of that entry text, or nullptr. Dispatch lock held.
  SmppEngineSlot* Find(const std::string& accessEntry);
  // Adds a slot. Dispatch lock held.
  SmppEngineSlot* Add(std::unique_ptr<SmppEngineSlot> slot);
  // Destroys every engine outside the dispatch lock (an engine's destructor waits for its link thread
  // and kit callbacks); `each` runs before each engine goes.
  template <typename Each>
  void DeleteAll(Each each) {
    std::vector<std::unique_ptr<SmppEngineSlot>> engines;
    {
      qvnx::sync::CriticalSectionLock lock(m_dispatchLock);
      engines.swap(m_slots);
    }
    for (auto& slot : engines) {
      each();
      slot->Engine.reset();
    }
  }

 private:
  qvnx::sync::CriticalSection& m_dispatchLock;
  bool m_kitUp = false;
  std::vector<std::unique_ptr<SmppEngineSlot>> m_slots;  // guarded by the dispatch lock
};
