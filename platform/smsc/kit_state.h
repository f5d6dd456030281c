#pragma once
// The kit's process-wide tables behind the sx_* calls (kit.cpp, kit_dictio.cpp). Internal to the kit.
//
// Locking: `mu` guards every member. It is never held while a connection thread is joined or a
// callback runs, and connection threads take it only briefly (dictionary hand-over, their end).

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/smsc/connection.h"
#include "platform/smsc/dictionary.h"
#include "platform/smsc/kit_config.h"
#include "platform/smsc/pdu_log.h"
#include "platform/smsc/smsc.h"

namespace qvnx::smsc {

class Kit final : public ConnectionOwner {
 public:
  static bool Fail(uint32_t code, uint32_t* result);
  static bool Ok(uint32_t* result);

  SxDictio AdoptDictio(std::unique_ptr<Dictionary> pdu) override;
  void DropDictio(SxDictio dictio) override;
  void ConnectionEnded(SxHandle handle) override;

  // A new dictionary handle for `d` (never 0), or 0 when too many are held. `mu` held.
  SxDictio NewDictioLocked(std::unique_ptr<Dictionary> d);
  std::shared_ptr<Connection> FindLocked(SxHandle handle) const;
  // Joins the threads of connections that have ended (without `mu`).
  void ReapEnded();

  std::mutex mu;
  bool initialized = false;
  bool releasing = false;
  std::shared_ptr<const KitConfig> config;
  std::shared_ptr<PduLog> log;
  SxCallback default_callback = nullptr;
  std::string last_config_error;
  std::string config_notice;  // see SxConfigNotice
  std::map<SxHandle, std::shared_ptr<Connection>> live;  // until their last callback has returned
  std::vector<std::shared_ptr<Connection>> ended;        // threads ending or ended, not yet joined
  std::map<SxDictio, std::unique_ptr<Dictionary>> dictios;
  SxHandle next_handle = 0;  // handles are never reused within the process
  SxDictio next_dictio = 0;
};

Kit& TheKit();

}  // namespace qvnx::smsc
