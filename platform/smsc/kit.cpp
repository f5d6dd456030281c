// The kit's process-wide state (configuration, connection and dictionary tables) and the connection
// calls of smsc.h. The dictionary calls are in kit_dictio.cpp, the texts in result_text.cpp.

#include "platform/smsc/kit_state.h"

#include <cstring>

#include "platform/smsc/pdu_fields.h"

namespace qvnx::smsc {

namespace {

constexpr uint32_t kProtocolSmpp = 3;
// At this many dictionaries NewDictioLocked returns 0, which callers treat as out of handles.
constexpr size_t kMaxDictios = 100000;

}  // namespace

Kit& TheKit() {
  // Never destroyed: a connection thread that an unreleased kit leaves behind must not meet a
  // destroyed table at exit.
  static Kit* kit = new Kit();
  return *kit;
}

// Returns false in every case so that callers can set the code and leave in one statement. A null
// `result` is allowed.
bool Kit::Fail(uint32_t code, uint32_t* result) {
  if (result != nullptr) *result = code;
  return false;
}

bool Kit::Ok(uint32_t* result) {
  if (result != nullptr) *result = kSxSuccess;
  return true;
}

// The caller must hold mu. Handles run from 1 to 0xFFFFFFFF and then start again at 1, since 0
// means failure. The loop skips handles still in use and must end, as the limit above leaves most
// numbers free.
SxDictio Kit::NewDictioLocked(std::unique_ptr<Dictionary> d) {
  if (dictios.size() >= kMaxDictios) return 0;
  do {
    next_dictio = next_dictio == 0xFFFFFFFFu ? 1 : next_dictio + 1;
  } while (dictios.count(next_dictio) != 0);
  dictios[next_dictio] = std::move(d);
  return next_dictio;
}

SxDictio Kit::AdoptDictio(std::unique_ptr<Dictionary> pdu) {
  std::lock_guard<std::mutex> g(mu);
  return NewDictioLocked(std::move(pdu));
}

void Kit::DropDictio(SxDictio dictio) {
  std::lock_guard<std::mutex> g(mu);
  dictios.erase(dictio);
}

// The thread is still running here, so the reference moves to `ended` and is not dropped: dropping
// the last one would destroy the connection on its own thread. From now on FindLocked no longer
// finds the handle.
void Kit::ConnectionEnded(SxHandle handle) {
  std::lock_guard<std::mutex> g(mu);
  auto it = live.find(handle);
  if (it == live.end()) return;
  ended.push_back(it->second);
  live.erase(it);
}

// Takes finished connections out under mu but joins and releases them after unlocking. It locks mu
// itself, so call it without that lock. A connection whose callback is the caller is left for a
// later round.
void Kit::ReapEnded() {
  std::vector<std::shared_ptr<Connection>> done;
  {
    std::lock_guard<std::mutex> g(mu);
    for (auto it = ended.begin(); it != ended.end();) {
      if ((*it)->Finished() && !(*it)->OnOwnThread()) {
        done.push_back(std::move(*it));
        it = ended.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& c : done) c->Join();
}

// The caller must hold mu. The shared_ptr keeps the connection alive after the lock is released,
// even if it ends meanwhile.
std::shared_ptr<Connection> Kit::FindLocked(SxHandle handle) const {
  auto it = live.find(handle);
  return it == live.end() ? nullptr : it->second;
}

bool sx_init(const char* config_file, SxCallback callback, uint32_t* result) {
  Kit& kit = TheKit();
  std::lock_guard<std::mutex> g(kit.mu);
  if (kit.initialized) return Kit::Fail(kSxErrAlreadyInitialized, result);
  auto config = std::make_shared<KitConfig>();
  std::string error;
  // A failure here leaves the kit uninitialized, so sx_init can be called again; SxLastConfigError
  // then gives the reason.
  if (!LoadKitConfig(config_file != nullptr ? config_file : "", config.get(), &error)) {
    kit.last_config_error = error;
    return Kit::Fail(kSxErrConfig, result);
  }
  kit.last_config_error.clear();
  kit.log = std::make_shared<PduLog>(config->pdu_log);
  // The kit runs without the PDU log it cannot write (each line is tried again), and says so.
  std::string why;
  kit.config_notice.clear();
  if (!kit.log->CanWrite(&why)) {
    kit.config_notice = "SMPP.cfg: pdu_log " + config->pdu_log.string() + " cannot be written: " + why;
  }
  kit.config = std::move(config);
  kit.default_callback = callback;
  kit.initialized = true;
  return Kit::Ok(result);
}

// Works in stages: refuse calls from callbacks, block new connections, close and join the live
// ones, collect those that have ended, and only then reset the state. mu is released for every
// join because the ending threads need it in ConnectionEnded and DropDictio.
bool sx_release(uint32_t* result) {
  Kit& kit = TheKit();
  std::vector<std::shared_ptr<Connection>> open;
  {
    std::lock_guard<std::mutex> g(kit.mu);
    if (!kit.initialized || kit.releasing) return Kit::Fail(kSxErrNotInitialized, result);
    for (const auto& [handle, c] : kit.live) {
      // A callback would have to wait for its own thread to end. Both tables are searched, since a
      // connection may already have moved to `ended`.
      if (c->OnOwnThread()) return Kit::Fail(kSxErrOnKitThread, result);
    }
    for (const auto& c : kit.ended) {
      if (c->OnOwnThread()) return Kit::Fail(kSxErrOnKitThread, result);
    }
    // Refuses sx_connect and a second sx_release while mu is free during the joins below.
    kit.releasing = true;
    for (const auto& [handle, c] : kit.live) open.push_back(c);
  }
  // All are asked to close before the first join, so they wind down side by side and not one after
  // another.
  for (auto& c : open) c->RequestClose();
  for (auto& c : open) c->Join();
  std::vector<std::shared_ptr<Connection>> rest;
  {
    std::lock_guard<std::mutex> g(kit.mu);
    for (auto& [handle, c] : kit.live) rest.push_back(c);
    // The connections joined above have normally moved here through ConnectionEnded.
    for (auto& c : kit.ended) rest.push_back(c);
    kit.live.clear();
    kit.ended.clear();
  }
  for (auto& c : rest) c->Join();
  // The references are dropped before mu is taken again, so no connection is destroyed under the
  // lock.
  rest.clear();
  open.clear();
  std::lock_guard<std::mutex> g(kit.mu);
  // Every dictionary handle the engine still holds becomes invalid here.
  kit.dictios.clear();
  kit.config.reset();
  kit.log.reset();
  kit.default_callback = nullptr;
  // next_handle is left as it is, so handles from before the release are not handed out again
  // straight away.
  kit.initialized = false;
  kit.releasing = false;
  return Kit::Ok(result);
}

bool sx_connect(uint32_t protocol, uint32_t type, uint32_t /*is_static*/, uint32_t /*accept*/,
                uint32_t /*suspend*/, const char* retry_scheme, uint32_t /*access*/, const char* local_address,
                uint32_t /*local_link*/, uint32_t local_port, const char* remote_address, uint32_t remote_port,
                uint32_t user_param, SxCallback callback, uint32_t* result) {
  Kit& kit = TheKit();
  // Comes before the lock below, because ReapEnded takes mu too and a std::mutex cannot be locked
  // twice by one thread.
  kit.ReapEnded();
  std::shared_ptr<Connection> conn;
  {
    std::lock_guard<std::mutex> g(kit.mu);
    if (!kit.initialized || kit.releasing) return Kit::Fail(kSxErrNotInitialized, result);
    if (protocol != kProtocolSmpp) return Kit::Fail(kSxErrArgument, result);
    // The kit only makes outgoing connections from an address of the system's choosing.
    if (type != 0 || local_port != 0 || (local_address != nullptr && *local_address != '\0')) {
      return Kit::Fail(kSxErrNotSupported, result);
    }
    // Ports are 1 to 65535, which makes the narrowing to uint16_t below lossless.
    if (remote_address == nullptr || remote_port == 0 || remote_port > 0xFFFF) {
      return Kit::Fail(kSxErrArgument, result);
    }
    // The callback of this call goes before the one given to sx_init; with neither, nobody could
    // learn the outcome.
    SxCallback cb = callback != nullptr ? callback : kit.default_callback;
    if (cb == nullptr) return Kit::Fail(kSxErrArgument, result);
    // A null or empty scheme name means "Scheme1".
    const RetryScheme* scheme =
        kit.config->FindScheme(retry_scheme != nullptr && *retry_scheme != '\0' ? retry_scheme : "Scheme1");
    if (scheme == nullptr) return Kit::Fail(kSxErrScheme, result);
    // Skips 0 when the counter wraps.
    kit.next_handle = kit.next_handle == 0xFFFFFFFFu ? 1 : kit.next_handle + 1;
    ConnectTarget target{remote_address, static_cast<uint16_t>(remote_port), *scheme, user_param};
    conn = std::make_shared<Connection>(kit.next_handle, std::move(target), kit.config, kit.log, cb, &kit);
    // The thread waits at the gate, so it cannot look for its handle before the next line has
    // stored it. If it does not start, no table entry has to be undone.
    if (!conn->Start()) return Kit::Fail(kSxErrThread, result);
    kit.live[conn->handle()] = conn;
  }
  // Only now may the thread connect and report: the confirmation never overtakes this call.
  conn->OpenGate();
  return Kit::Ok(result);
}

// From another thread this returns after the connection's last callback, so the caller must not
// hold a lock which that callback needs. From the connection's own callback it only asks for the
// close, and the thread ends after the callback returns.
bool sx_disconnect(SxHandle handle, uint32_t /*mode*/, uint32_t* result) {
  Kit& kit = TheKit();
  kit.ReapEnded();
  std::shared_ptr<Connection> conn;
  {
    std::lock_guard<std::mutex> g(kit.mu);
    if (!kit.initialized) return Kit::Fail(kSxErrNotInitialized, result);
    conn = kit.FindLocked(handle);
    if (conn == nullptr) return Kit::Fail(kSxErrHandle, result);
  }
  conn->RequestClose();
  if (!conn->OnOwnThread()) {
    conn->Join();
    // Releases the connection now and not at some later call.
    kit.ReapEnded();
  }
  return Kit::Ok(result);
}

bool sx_send(SxHandle handle, SxDictio dictio, uint32_t* result) {
  Kit& kit = TheKit();
  std::shared_ptr<Connection> conn;
  Dictionary pdu;
  {
    std::lock_guard<std::mutex> g(kit.mu);
    if (!kit.initialized) return Kit::Fail(kSxErrNotInitialized, result);
    conn = kit.FindLocked(handle);
    if (conn == nullptr) return Kit::Fail(kSxErrHandle, result);
    auto it = kit.dictios.find(dictio);
    if (it == kit.dictios.end()) return Kit::Fail(kSxErrDictio, result);
    // Sends a copy, so that mu is not held during the network write and other calls can go on.
    pdu = *it->second;
  }
  if (uint32_t rc = conn->Send(pdu); rc != kSxSuccess) return Kit::Fail(rc, result);
  std::lock_guard<std::mutex> g(kit.mu);
  // Looked up again, because the handle may have been dropped while mu was free. If it is still
  // there, it receives the sequence number that Send assigned, which the caller needs to match the
  // response.
  auto it = kit.dictios.find(dictio);
  if (it != kit.dictios.end()) {
    if (const SxValue* seq = pdu.Find(kKeySequenceNumber)) it->second->Set(kKeySequenceNumber, *seq);
  }
  return Kit::Ok(result);
}

// Builds a response with header fields only: the request's command with the response bit set, a
// status, and the request's own sequence number. Send keeps that number, since it numbers requests
// only.
bool sx_send_resp(SxHandle handle, SxDictio request, uint32_t ok, uint32_t* result) {
  Kit& kit = TheKit();
  std::shared_ptr<Connection> conn;
  Dictionary resp;
  {
    std::lock_guard<std::mutex> g(kit.mu);
    if (!kit.initialized) return Kit::Fail(kSxErrNotInitialized, result);
    conn = kit.FindLocked(handle);
    if (conn == nullptr) return Kit::Fail(kSxErrHandle, result);
    auto it = kit.dictios.find(request);
    if (it == kit.dictios.end()) return Kit::Fail(kSxErrDictio, result);
    std::optional<uint32_t> id = it->second->Number(kKeyCommandId);
    std::optional<uint32_t> seq = it->second->Number(kKeySequenceNumber);
    // A response cannot itself be answered, and without both numbers there is nothing to refer to.
    if (!id || !seq || (*id & kResponseBit) != 0) return Kit::Fail(kSxErrArgument, result);
    if (FindPdu(*id | kResponseBit) == nullptr) return Kit::Fail(kSxErrCommand, result);
    resp.SetNumber(kKeyCommandId, kSxTypeLong, *id | kResponseBit);
    // Only 1 means success; 0, 2 or any other value reports a system error.
    resp.SetNumber(kKeyCommandStatus, kSxTypeLong, ok == 1 ? 0 : kStatusSystemError);
    resp.SetNumber(kKeySequenceNumber, kSxTypeLong, *seq);
  }
  if (uint32_t rc = conn->Send(resp); rc != kSxSuccess) return Kit::Fail(rc, result);
  return Kit::Ok(result);
}

bool sx_inquire_key(SxHandle handle, const char* key, uint32_t type, void* buffer, uint32_t buffer_length,
                    uint32_t* result) {
  Kit& kit = TheKit();
  std::shared_ptr<Connection> conn;
  {
    std::lock_guard<std::mutex> g(kit.mu);
    if (!kit.initialized) return Kit::Fail(kSxErrNotInitialized, result);
    conn = kit.FindLocked(handle);
  }
  if (conn == nullptr) return Kit::Fail(kSxErrHandle, result);
  if (key == nullptr || buffer == nullptr) return Kit::Fail(kSxErrArgument, result);
  std::string_view k(key);
  if (k == "remote_address") {
    if (type != kSxTypeString || buffer_length == 0) return Kit::Fail(kSxErrType, result);
    const std::string& host = conn->remote_host();
    size_t n = std::min<size_t>(host.size(), buffer_length - 1);
    std::memcpy(buffer, host.data(), n);
    static_cast<char*>(buffer)[n] = '\0';
    return Kit::Ok(result);
  }
  uint32_t value = 0;
  if (k == "ua_param") {
    value = conn->user_param();
  } else if (k == "remote_port") {
    value = conn->remote_port();
  } else if (k == "local_port") {
    // Stays 0 until the connection is up.
    value = conn->local_port();
  } else {
    return Kit::Fail(kSxErrKeyNotFound, result);
  }
  if ((type != kSxTypeInteger && type != kSxTypeLong) || buffer_length < 4) return Kit::Fail(kSxErrType, result);
  // Copied bytewise, as the caller's buffer need not be aligned for a uint32_t.
  std::memcpy(buffer, &value, 4);
  return Kit::Ok(result);
}

// Posting is not supported, so every call fails; the checks only choose the more exact code.
bool sx_post(SxEvent* event, uint32_t* result) {
  Kit& kit = TheKit();
  std::lock_guard<std::mutex> g(kit.mu);
  if (!kit.initialized) return Kit::Fail(kSxErrNotInitialized, result);
  if (event == nullptr) return Kit::Fail(kSxErrArgument, result);
  return Kit::Fail(kSxErrNotSupported, result);
}

// Returns a copy made under the lock. The text stays until a later sx_init succeeds or fails with
// another one.
std::string SxLastConfigError() {
  Kit& kit = TheKit();
  std::lock_guard<std::mutex> g(kit.mu);
  return kit.last_config_error;
}

// Can be non-empty although sx_init succeeded, since an unwritable PDU log does not stop the kit.
// It is renewed by the next sx_init that loads its configuration.
std::string SxConfigNotice() {
  Kit& kit = TheKit();
  std::lock_guard<std::mutex> g(kit.mu);
  return kit.config_notice;
}

}  // namespace qvnx::smsc
