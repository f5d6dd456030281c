#pragma once
// The ids the SMPP engines give the kit as "ua_param" in place of pointers: one id per connection
// attempt, naming the engine and which of its two connections (TX or RX) the attempt is for. The kit's
// callback turns the id of an event's connection back into its engine here, so a connection the engine
// has given up on (a late connect confirmation) or one that outlives its engine leads nowhere.
//
// An engine's callbacks are counted while they run: Detach drops the engine's ids and then waits until
// no callback is inside the engine any more, so that the engine can be freed safely afterwards.
//
// Locks: one mutex guards the table; it is never held while engine code or the kit runs. Every function
// may be called from any thread; Detach not from a callback (it would wait for itself).

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>

class CPageEngineSMPP;

namespace smpp {

enum class Side { kTx, kRx };

class EngineTable {
 public:
  static EngineTable& Instance();

  // A new id for one connection attempt of `engine` (never 0; not reused while it is in the table).
  uint32_t Add(CPageEngineSMPP* engine, Side side);
  // The id leads nowhere from now on (callbacks already inside the engine run to their end).
  void Remove(uint32_t id);
  // Removes every id of `engine`, then waits until no callback is inside it.
  void Detach(CPageEngineSMPP* engine);

  // A callback's hold on the engine of an id: empty when the id leads nowhere. While it lives, Detach
  // of that engine waits.
  class Hold {
   public:
    Hold(EngineTable& table, uint32_t id);
    ~Hold();
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
    CPageEngineSMPP* engine() const { return m_engine; }
    Side side() const { return m_side; }

   private:
    EngineTable& m_table;
    CPageEngineSMPP* m_engine = nullptr;
    Side m_side = Side::kTx;
  };

 private:
  EngineTable() = default;

  struct Slot {
    CPageEngineSMPP* engine;
    Side side;
  };
  std::mutex m_mutex;
  std::condition_variable m_idle;
  std::map<uint32_t, Slot> m_slots;           // guarded by m_mutex
  std::map<CPageEngineSMPP*, int> m_inside;   // callbacks running, per engine; guarded by m_mutex
  uint32_t m_last = 0;                        // guarded by m_mutex
};

}  // namespace smpp
