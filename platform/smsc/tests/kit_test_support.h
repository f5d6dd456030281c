#pragma once
// Helpers of the kit's tests: a recorder behind the kit's plain-function callback, and requests built
// the way the SMPP engine builds them (template key table, then its own keys on top).

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/smsc/smsc.h"

namespace qvnx::smsc::testing {

// One callback as the test saw it: the record and, for a received PDU, the values of its dictionary
// read during the callback (numbers as decimal text).
struct Seen {
  SxEvent event{};
  uint32_t command_id = 0;
  uint32_t status = 0;
  uint32_t sequence = 0;
  std::map<std::string, std::string> fields;
  uint64_t order = 0;  // position among all callbacks
};

class EventRecorder {
 public:
  EventRecorder();
  ~EventRecorder();

  // The callback to give the kit.
  static int Callback(SxEvent* event);

  // Runs on the kit's thread for every event, before it is recorded (may call the kit).
  void SetHook(std::function<void(const SxEvent&, const Seen&)> hook);

  // Waits up to `timeout_ms` for a recorded event that `match` accepts (not taken before) and takes it.
  std::optional<Seen> Take(const std::function<bool(const Seen&)>& match, int timeout_ms = 10000);
  std::optional<Seen> TakeEvent(uint32_t event, SxHandle handle, int timeout_ms = 10000);
  std::optional<Seen> TakePdu(uint32_t command_id, SxHandle handle, int timeout_ms = 10000);
  // Every event recorded so far for `handle` (taken or not).
  std::vector<Seen> AllFor(SxHandle handle);
  uint64_t Count();

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<Seen> all_;
  std::vector<Seen> open_;
  std::function<void(const SxEvent&, const Seen&)> hook_;
};

// Connects with the engine's arguments and waits for the confirmation; returns the handle, or 0.
SxHandle ConnectAndWait(EventRecorder& rec, const std::string& host, uint16_t port, uint32_t user_param);

// The engine's requests. Each returns sx_send's result and, through `sequence`, the sequence number
// the kit gave the request (read back from the dictionary).
struct BindArgs {
  uint32_t command_id;
  std::string system_id;
  std::string password;
  std::string system_type;
  int32_t ton = 1;
  int32_t npi = 1;
};
bool SendBind(SxHandle handle, const BindArgs& args, uint32_t* sequence, uint32_t* result = nullptr);

struct SubmitArgs {
  std::string destination;
  std::string source;
  std::string text;
  uint8_t registered_delivery = 0;
  uint8_t source_ton = 1;
  uint8_t source_npi = 1;
  uint8_t dest_ton = 1;
  uint8_t dest_npi = 1;
};
bool SendSubmit(SxHandle handle, const SubmitArgs& args, uint32_t* sequence, uint32_t* result = nullptr);
// enquire_link, unbind: requests without parameters.
bool SendPlain(SxHandle handle, uint32_t command_id, uint32_t* sequence, uint32_t* result = nullptr);
// deliver_sm_resp, submit_sm_resp, enquire_link_resp: from their template with the sequence number.
bool SendResponse(SxHandle handle, uint32_t command_id, uint32_t sequence, uint32_t* result = nullptr);

}  // namespace qvnx::smsc::testing
