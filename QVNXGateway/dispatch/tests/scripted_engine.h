#pragma once
// Scripted delivery engines for the dispatcher's tests: each access entry's engine does what the test
// set for that entry (reach the provider or not, give every page a status, answer claim queries) and
// can be held inside SendAlpha until the test opens its gate. Installed into the engine factory for the
// life of a ScriptedEngines object.

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "QVNXGateway/engine/page_engine.h"

struct EntryScript {
  int reachable = 1;               // SendAlpha's result (0: nothing sent)
  int32_t pageStatus = 0;          // what each queued page becomes when reachable
  std::map<std::string, int32_t> statusByPin;  // what a page to that PIN becomes instead
  bool held = false;               // SendAlpha (a DTMF page: after it went out) waits until Open(entry)
  int delivered = 0;               // claim queries
  int replied = 0;
  std::string replyText;
  bool mailsReceipt = false;       // SendAlpha mails a receipt through the engine's mail link (as the
                                   // SMPP engine does), when the engine was given a claim-check list
};

class ScriptedEngines {
 public:
  ScriptedEngines();
  ~ScriptedEngines();

  void Set(const std::string& entry, EntryScript script);
  void Open(const std::string& entry);
  void OpenAll();

  // What happened, in order.
  std::vector<std::string> Built() const;    // entries an engine was built for
  std::vector<std::string> Queued() const;   // "entry|pin|text" per page queued (TAP: port name as entry)
  int Alive() const { return m_alive.load(); }
  int Sending() const { return m_sending.load(); }

  // Internals for the engines.
  EntryScript ScriptFor(const std::string& entry);
  // What a page to `pin` becomes when it goes out through `entry`; a sent page advances its counter.
  void Deliver(const std::string& entry, const QueuedPage& page);
  void Record(std::vector<std::string>& list, std::string text);
  void WaitOpen(const std::string& entry);
  mutable std::mutex mu;
  std::condition_variable cv;
  std::map<std::string, EntryScript> scripts;
  std::map<std::string, bool> open;
  bool allOpen = false;
  std::vector<std::string> built;
  std::vector<std::string> queued;
  std::atomic<int> m_alive{0};
  std::atomic<int> m_sending{0};
};
