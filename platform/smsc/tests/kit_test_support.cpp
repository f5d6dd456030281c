/*
 * Turns the kit's callbacks into events a test can wait for, and builds the requests a test sends.
 * Callback finds the registered recorder through a global, copies the event and its dictionary
 * values, runs the hook and files the copy in two lists: one keeps the whole history, the other
 * loses entries as Take hands them out. ConnectAndWait builds on Take and yields the handle the
 * send functions need. Those choose a key table with its defaults and leave creating, filling,
 * sending and releasing the dictionary to SendFrom.
 */
#include "platform/smsc/tests/kit_test_support.h"

#include <array>
#include <chrono>

#include "platform/smsc/pdu_fields.h"
#include "platform/smsc/pdu_keys.h"

namespace qvnx::smsc::testing {

namespace {

// Guards only the pointer below; each recorder's lists and hook have their own mutex. One recorder
// can be registered at a time: a later one replaces the earlier.
std::mutex g_recorder_mu;
EventRecorder* g_recorder = nullptr;

// Callback looks for these keys in every received PDU. A text that a test wants to find in
// Seen::fields has to be listed here.
constexpr const char* kTextKeys[] = {"SYSTEM_ID",        "MESSAGE_ID", "SHORT_MESSAGE",
                                     "SOURCE_ADDR",      "DESTINATION_ADDR", "RECEIPTED_MESSAGE_ID"};
constexpr const char* kNumberKeys[] = {"ESM_CLASS", "DATA_CODING", "MESSAGE_STATE", "REGISTERED_DELIVERY"};

// Sends a dictionary of the template (the engine's defaults, platform/smsc/pdu_keys.h) filled by `fill`
// (which adds the keys on top of it) and releases it.
template <size_t N>
bool SendFrom(SxHandle handle, const SxKeyDef (&keys)[N], const std::array<SxDefault, N>& defaults,
              const std::function<bool(SxDictio, uint32_t*)>& fill, uint32_t* sequence, uint32_t* result) {
  uint32_t rc = 0;
  SxDictio d = sx_dictio_create();
  if (d == 0) return false;
  // The order matters: fill comes after the defaults because a key added later replaces the
  // earlier value. The chain stops at the first failure, so rc holds the code of the step that
  // failed.
  bool ok = sx_dictio_add_list(d, keys, defaults, &rc) && fill(d, &rc) && sx_send(handle, d, &rc);
  if (ok && sequence != nullptr) {
    // Read after the send, which assigns the number, and before the release, which ends the
    // dictionary.
    ok = sx_dictio_inquire(d, "SEQUENCE_NUMBER", kSxTypeLong, sequence, 4, &rc);
  }
  sx_dictio_release(d);
  if (result != nullptr) *result = rc;
  return ok;
}

bool AddText(SxDictio d, const char* key, const std::string& text, uint32_t* rc) {
  // Length 0 leaves the end of the text to its NUL, so bytes that may contain a NUL must not go
  // this way. SendSubmit gives its message an explicit size instead.
  return sx_dictio_add(d, key, text.c_str(), 0, kSxTypeString, rc);
}

bool AddChar(SxDictio d, const char* key, uint8_t v, uint32_t* rc) {
  return sx_dictio_add(d, key, &v, 1, kSxTypeChar, rc);
}

}  // namespace

EventRecorder::EventRecorder() {
  std::lock_guard<std::mutex> g(g_recorder_mu);
  g_recorder = this;
}

EventRecorder::~EventRecorder() {
  std::lock_guard<std::mutex> g(g_recorder_mu);
  g_recorder = nullptr;
}

int EventRecorder::Callback(SxEvent* event) {
  EventRecorder* self = nullptr;
  {
    // The recorder outlives the kit in every test (the kit is released first).
    std::lock_guard<std::mutex> g(g_recorder_mu);
    // Only the pointer is read under the global lock. The kit calls and the hook below run without
    // it.
    self = g_recorder;
  }
  if (self == nullptr) return 1;
  Seen seen;
  seen.event = *event;
  if (event->event == kSxEvReceivedPdu) {
    sx_dictio_inquire(event->dictio, "COMMAND_ID", kSxTypeLong, &seen.command_id, 4, nullptr);
    sx_dictio_inquire(event->dictio, "COMMAND_STATUS", kSxTypeLong, &seen.status, 4, nullptr);
    sx_dictio_inquire(event->dictio, "SEQUENCE_NUMBER", kSxTypeLong, &seen.sequence, 4, nullptr);
    for (const char* key : kTextKeys) {
      std::string v;
      // Only keys that are present are filed, so a test can tell an empty text (an entry with "")
      // from an absent key (no entry).
      if (sx_dictio_inquire(event->dictio, key, &v, nullptr)) seen.fields[key] = v;
    }
    for (const char* key : kNumberKeys) {
      uint32_t v = 0;
      if (sx_dictio_inquire(event->dictio, key, kSxTypeLong, &v, 4, nullptr)) seen.fields[key] = std::to_string(v);
    }
  }
  std::function<void(const SxEvent&, const Seen&)> hook;
  {
    std::lock_guard<std::mutex> l(self->mu_);
    // Copied under the lock and called outside it. The mutex is not recursive, so a hook that
    // called Count or SetHook with the lock held would deadlock.
    hook = self->hook_;
  }
  // The hook runs first, so a test that has taken an event knows its hook has returned.
  if (hook) hook(*event, seen);
  {
    std::lock_guard<std::mutex> l(self->mu_);
    // The size before the push is the index in all_: the first event gets 0. Both lists receive
    // the same number.
    seen.order = self->all_.size();
    self->all_.push_back(seen);
    self->open_.push_back(seen);
  }
  // Waiters may look for different events, so all are woken; a single wake-up could go to one
  // whose match refuses this event.
  self->cv_.notify_all();
  return 1;
}

void EventRecorder::SetHook(std::function<void(const SxEvent&, const Seen&)> hook) {
  std::lock_guard<std::mutex> l(mu_);
  // An event whose callback has already copied the old hook still runs that one.
  hook_ = std::move(hook);
}

std::optional<Seen> EventRecorder::Take(const std::function<bool(const Seen&)>& match, int timeout_ms) {
  std::unique_lock<std::mutex> lock(mu_);
  std::optional<Seen> found;
  // The condition is tested before the first wait, so an event recorded earlier is taken at once,
  // oldest match first. Search and removal share one lock, so no two callers get the same event.
  // `match` runs with that lock held and must not call the recorder. On a timeout `found` stays
  // empty.
  cv_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] {
    for (auto it = open_.begin(); it != open_.end(); ++it) {
      if (match(*it)) {
        found = *it;
        open_.erase(it);
        return true;
      }
    }
    return false;
  });
  return found;
}

std::optional<Seen> EventRecorder::TakeEvent(uint32_t event, SxHandle handle, int timeout_ms) {
  // Handle 0 accepts the event from any connection. TakePdu has no such wildcard and compares the
  // handle as given.
  return Take([&](const Seen& s) { return s.event.event == event && (handle == 0 || s.event.handle == handle); },
              timeout_ms);
}

std::optional<Seen> EventRecorder::TakePdu(uint32_t command_id, SxHandle handle, int timeout_ms) {
  return Take(
      [&](const Seen& s) {
        return s.event.event == kSxEvReceivedPdu && s.command_id == command_id && s.event.handle == handle;
      },
      timeout_ms);
}

std::vector<Seen> EventRecorder::AllFor(SxHandle handle) {
  std::lock_guard<std::mutex> l(mu_);
  std::vector<Seen> out;
  for (const Seen& s : all_) {
    if (s.event.handle == handle) out.push_back(s);
  }
  return out;
}

uint64_t EventRecorder::Count() {
  std::lock_guard<std::mutex> l(mu_);
  return all_.size();
}

SxHandle ConnectAndWait(EventRecorder& rec, const std::string& host, uint16_t port, uint32_t user_param) {
  uint32_t rc = 0;
  if (!sx_connect(3, 0, 0, 1, 0, "Scheme1", 0, "", 0, 0, host.c_str(), port, user_param,
                  &EventRecorder::Callback, &rc)) {
    return 0;
  }
  // A rejection matches too, so a refused connection ends the wait at once instead of using up the
  // timeout. The handle is not known yet, so the connection is recognised by the user parameter
  // read back from the kit.
  auto seen = rec.Take([&](const Seen& s) {
    if (s.event.event != kSxEvConnectConfirm && s.event.event != kSxEvConnectReject) return false;
    uint32_t param = 0;
    return sx_inquire_key(s.event.handle, "ua_param", kSxTypeInteger, &param, 4, nullptr) && param == user_param;
  });
  if (!seen || seen->event.event != kSxEvConnectConfirm) return 0;
  return seen->event.handle;
}

bool SendBind(SxHandle handle, const BindArgs& args, uint32_t* sequence, uint32_t* result) {
  return SendFrom(
      handle, kBindKeys, BindDefaults(args.command_id),
      [&](SxDictio d, uint32_t* rc) {
        // TON and NPI go in as four-byte Integers here and as one-byte Chars in SendSubmit.
        return AddText(d, "SYSTEM_ID", args.system_id, rc) && AddText(d, "PASSWORD", args.password, rc) &&
               AddText(d, "SYSTEM_TYPE", args.system_type, rc) &&
               sx_dictio_add(d, "ADDR_TON", &args.ton, 4, kSxTypeInteger, rc) &&
               sx_dictio_add(d, "ADDR_NPI", &args.npi, 4, kSxTypeInteger, rc) && AddText(d, "ADDRESS_RANGE", "", rc);
      },
      sequence, result);
}

bool SendSubmit(SxHandle handle, const SubmitArgs& args, uint32_t* sequence, uint32_t* result) {
  return SendFrom(
      handle, kSubmitSmKeys, SubmitSmDefaults(kSubmitSm),
      [&](SxDictio d, uint32_t* rc) {
        return AddText(d, "DESTINATION_ADDR", args.destination, rc) && AddText(d, "SOURCE_ADDR", args.source, rc) &&
               AddChar(d, "REGISTERED_DELIVERY", args.registered_delivery, rc) &&
               AddChar(d, "SOURCE_ADDR_TON", args.source_ton, rc) &&
               AddChar(d, "SOURCE_ADDR_NPI", args.source_npi, rc) && AddChar(d, "DEST_ADDR_TON", args.dest_ton, rc) &&
               AddChar(d, "DEST_ADDR_NPI", args.dest_npi, rc) &&
               sx_dictio_add(d, "SHORT_MESSAGE", args.text.data(), static_cast<uint32_t>(args.text.size()),
                             kSxTypeBinary, rc);
      },
      sequence, result);
}

bool SendPlain(SxHandle handle, uint32_t command_id, uint32_t* sequence, uint32_t* result) {
  // The template alone makes the whole request, so there is nothing to add.
  return SendFrom(
      handle, kHeaderKeys, HeaderDefaults(command_id), [](SxDictio, uint32_t*) { return true; }, sequence, result);
}

bool SendResponse(SxHandle handle, uint32_t command_id, uint32_t sequence, uint32_t* result) {
  return SendFrom(
      handle, kResponseKeys, ResponseDefaults(command_id),
      [&](SxDictio d, uint32_t* rc) { return sx_dictio_add(d, "SEQUENCE_NUMBER", &sequence, 4, kSxTypeLong, rc); },
      nullptr, result);
}

}  // namespace qvnx::smsc::testing
