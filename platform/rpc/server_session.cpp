/*
 * Runs one connection from its first request to its end: the loop reads and decodes a frame,
 * Handle turns the request into an answer, and the answer is written before the next frame is
 * read. Objects live in a map that this one thread uses, so it takes no lock. The phase reported
 * before each step tells the server what the connection is busy with.
 */
#include "platform/rpc/server_session.h"

#include <algorithm>
#include <new>
#include <utility>

#include "platform/com/com_errors.h"
#include "platform/com/guid.h"
#include "platform/rpc/frame.h"
#include "platform/rpc/rpc_errors.h"

namespace qvnx::rpc {

ServerSession::ServerSession(Channel& channel, const ClassTable& classes, size_t max_frame_bytes,
                             size_t max_objects, PhaseObserver observer)
    : channel_(channel),
      classes_(classes),
      max_frame_bytes_(max_frame_bytes),
      max_objects_(max_objects),
      observer_(std::move(observer)) {}

ServerSession::~ServerSession() = default;

void ServerSession::Serve() {
  std::string body;
  Request request;
  const std::function<void()> begun = [this] { Enter(SessionPhase::kReading); };
  for (;;) {
    Enter(SessionPhase::kWaiting);
    if (ReadFrame(channel_, max_frame_bytes_, body, begun) != FrameStatus::kOk || !DecodeRequest(body, request)) break;
    Enter(SessionPhase::kCalling);
    std::string answer = EncodeResponse(Handle(request));
    // Replaces an answer over the frame limit with a bare failure, so the caller still gets a
    // result and the connection goes on.
    if (answer.size() > max_frame_bytes_) answer = EncodeResponse(Response{kHrServerCantMarshal, 0, {}});
    Enter(SessionPhase::kAnswering);
    if (!WriteFrame(channel_, answer)) break;
  }
  // Whatever ended the connection, its objects go with it.
  objects_.clear();
}

HRESULT ServerSession::Create(const Request& request, uint32_t& handle) {
  CLSID clsid{};
  auto cls = classes_.end();
  if (com::ParseGuid(request.clsid, clsid)) {
    cls = std::find_if(classes_.begin(), classes_.end(), [&](const ClassEntry& e) { return e.clsid == clsid; });
  }
  // Checked before the object limit, so an unknown class or unreadable text gets this code even
  // when the connection is full.
  if (cls == classes_.end()) return REGDB_E_CLASSNOTREG;
  // With a limit of 256, the 257th create fails here until a release frees a place.
  if (objects_.size() >= max_objects_) return E_OUTOFMEMORY;
  IID iid{};
  if (!com::ParseGuid(request.iid, iid)) return E_NOINTERFACE;
  std::unique_ptr<ServerObject> object;
  HRESULT hr = cls->make(iid, object);
  if (FAILED(hr)) return hr;
  if (!object) return E_UNEXPECTED;
  handle = next_handle_++;
  // After 4294967295 the counter wraps to 0, which is skipped because failed answers carry handle
  // 0.
  if (next_handle_ == 0) next_handle_ = 1;
  objects_[handle] = std::move(object);
  return hr;
}

Response ServerSession::Handle(const Request& request) {
  Response response;
  try {
    switch (request.op) {
      case Op::kCreate:
        response.hr = Create(request, response.handle);
        break;
      case Op::kCall: {
        auto it = objects_.find(request.handle);
        if (it == objects_.end()) {
          response.hr = RPC_E_DISCONNECTED;
          break;
        }
        response.hr = it->second->Invoke(request.method, request.in, response.out);
        break;
      }
      case Op::kRelease:
        response.hr = objects_.erase(request.handle) == 1 ? S_OK : RPC_E_DISCONNECTED;
        break;
    }
  } catch (const std::bad_alloc&) {
    // A fresh response drops any values the call had filled in before it threw.
    response = Response{E_OUTOFMEMORY, 0, {}};
  } catch (...) {
    response = Response{E_UNEXPECTED, 0, {}};
  }
  // A failed call sends no results.
  if (FAILED(response.hr)) {
    response.out.clear();
    response.handle = 0;
  }
  return response;
}

}  // namespace qvnx::rpc
