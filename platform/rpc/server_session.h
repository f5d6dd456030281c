#pragma once
// One greeted connection of the server: reads requests one at a time and answers them, holding the
// connection's objects under its own handles. Internal to the server (server.cpp).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/rpc/channel.h"
#include "platform/rpc/messages.h"
#include "platform/rpc/server.h"

namespace qvnx::rpc {

// The registered classes.
struct ClassEntry {
  CLSID clsid;
  ClassObject make;
};
using ClassTable = std::vector<ClassEntry>;

// What a session is doing, reported to the server as it changes.
enum class SessionPhase {
  kWaiting,    // for the first byte of the next request
  kReading,    // a request has begun and is being read
  kCalling,    // the request is being served
  kAnswering,  // the answer is being written
};
using PhaseObserver = std::function<void(SessionPhase)>;

class ServerSession {
 public:
  // `observer` (may be empty) is called on the session's thread at every change of phase.
  ServerSession(Channel& channel, const ClassTable& classes, size_t max_frame_bytes, size_t max_objects,
                PhaseObserver observer = {});
  ~ServerSession();

  // Serves until the peer closes the connection, a frame is empty, oversized or malformed, or the
  // stream fails; then releases every object of the connection.
  void Serve();

  // The answer to one well-formed request (public for the layer's tests).
  Response Handle(const Request& request);

 private:
  [[nodiscard]] HRESULT Create(const Request& request, uint32_t& handle);
  void Enter(SessionPhase phase) const {
    if (observer_) observer_(phase);
  }

  Channel& channel_;
  const ClassTable& classes_;
  const size_t max_frame_bytes_;
  const size_t max_objects_;
  const PhaseObserver observer_;
  std::map<uint32_t, std::unique_ptr<ServerObject>> objects_;
  uint32_t next_handle_ = 1;
};

}  // namespace qvnx::rpc
