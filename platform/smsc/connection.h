#pragma once
// One client connection of the kit and its thread. The thread connects (after the gate that sx_connect
// opens), reports the outcome, then reads PDUs and reports each one, and finally reports how the
// connection ended; every report is a callback on this thread. smsc.h states the contract the engine
// sees; this file is the machinery behind it.
//
// Ownership: the kit (kit.cpp) holds every Connection in a shared_ptr until its thread has been
// joined; the thread itself uses a plain pointer, so a Connection is never destroyed on its own
// thread.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/smsc/dictionary.h"
#include "platform/smsc/kit_config.h"
#include "platform/smsc/pdu_log.h"
#include "platform/smsc/smsc.h"
#include "platform/smsc/kit_socket.h"
#include "platform/sync/thread.h"

namespace qvnx::smsc {

// What a connection needs of the kit. Called on the connection's thread without any kit lock held.
class ConnectionOwner {
 public:
  virtual ~ConnectionOwner() = default;
  // Registers the dictionary of a received PDU for the callback; 0 when out of handles.
  virtual SxDictio AdoptDictio(std::unique_ptr<Dictionary> pdu) = 0;
  virtual void DropDictio(SxDictio dictio) = 0;
  // The connection's last callback has returned; its thread is about to end.
  virtual void ConnectionEnded(SxHandle handle) = 0;
};

struct ConnectTarget {
  std::string host;
  uint16_t port = 0;
  RetryScheme scheme;
  uint32_t user_param = 0;
};

class Connection {
 public:
  Connection(SxHandle handle, ConnectTarget target, std::shared_ptr<const KitConfig> config,
             std::shared_ptr<PduLog> log, SxCallback callback, ConnectionOwner* owner);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Starts the thread; it waits for OpenGate before it connects. False when no thread could start.
  bool Start();
  void OpenGate();

  // Encodes and writes one PDU (smsc.h, sx_send). A request gets the next sequence number, which is
  // also written into `pdu`, and is remembered until its response, or until the response time-out.
  [[nodiscard]] uint32_t Send(Dictionary& pdu);

  // Asks the thread to close the connection and end; it reports a disconnect confirmation unless it
  // has already reported how the connection ended. Returns at once.
  void RequestClose();
  // Waits for the thread to end (any thread but its own; safe to call more than once, concurrently).
  void Join();
  bool OnOwnThread() const;
  bool Finished() const;

  SxHandle handle() const { return handle_; }
  uint32_t user_param() const { return target_.user_param; }
  const std::string& remote_host() const { return target_.host; }
  uint16_t remote_port() const { return target_.port; }
  uint16_t local_port() const { return local_port_.load(); }

 private:
  struct Outstanding {
    uint32_t command_id;
    uint64_t sent_ms;
  };

  void Run();
  bool WaitGate();
  [[nodiscard]] uint32_t ConnectWithScheme();
  [[nodiscard]] uint32_t ReadLoop();
  // Takes every whole PDU off the front of `buffer`; false with `why_closed` set when the stream cannot
  // go on.
  bool TakePdus(std::string* buffer, uint32_t* why_closed);
  void HandlePdu(std::string_view bytes);
  // True when a response answers an outstanding request (which is then forgotten).
  bool MatchResponse(uint32_t command_id, uint32_t sequence);
  void SendNack(uint32_t sequence, uint32_t status);
  void Deliver(uint32_t event, uint32_t result, SxDictio dictio = 0);
  bool Sleep(uint32_t ms);  // false when a close was requested meanwhile

  const SxHandle handle_;
  const ConnectTarget target_;
  const std::shared_ptr<const KitConfig> config_;
  const std::shared_ptr<PduLog> log_;
  const SxCallback callback_;
  ConnectionOwner* const owner_;

  KitSocket socket_;
  std::atomic<bool> up_{false};        // connected and not yet ended: sx_send allowed
  std::atomic<bool> closing_{false};   // a close was requested
  std::atomic<uint16_t> local_port_{0};
  std::atomic<uint32_t> thread_id_{0};

  std::mutex gate_mu_;
  std::condition_variable gate_cv_;
  bool gate_open_ = false;

  std::mutex write_mu_;  // socket writes, shutdown and close; sequence numbers
  uint32_t next_sequence_ = 1;

  std::mutex outstanding_mu_;
  std::map<uint32_t, Outstanding> outstanding_;

  std::mutex join_mu_;
  std::unique_ptr<sync::Thread> thread_;
};

}  // namespace qvnx::smsc
