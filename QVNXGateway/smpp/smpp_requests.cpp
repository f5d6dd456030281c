/*
 * Builds each PDU as a kit dictionary and hands it to the kit. The public functions only choose a
 * key table, a set of defaults and a lambda that adds their own values; Send does the rest in a
 * fixed order: create the dictionary, add the template, run the lambda, send, read the sequence
 * number back, release. Binds and responses go through one more shared helper each. No state is
 * kept between calls, since each call has its own dictionary.
 */
#include "QVNXGateway/smpp/smpp_requests.h"

#include <functional>
#include <span>

#include "QVNXGateway/engine/engine_base.h"
#include "QVNXGateway/events/trace_categories.h"
#include "platform/base/strings.h"
#include "platform/smsc/pdu_keys.h"

namespace smpp {

namespace {

using namespace qvnx::smsc;

// ---- the templates: the defaults beside the kit's key tables (platform/smsc/pdu_keys.h) ----
// (unbind keeps a status of the Integer type.)

constexpr auto kEnquireLinkDefaults = HeaderDefaults(kEnquireLink);
constexpr auto kBindTransmitterDefaults = BindDefaults(kBindTransmitter);
constexpr auto kBindReceiverDefaults = BindDefaults(kBindReceiver);

constexpr SxKeyDef kUnbindKeys[] = {{"COMMAND_ID", 0, kSxTypeLong}, {"COMMAND_STATUS", 0, kSxTypeInteger}};
constexpr auto kUnbindDefaults = HeaderDefaults(kUnbind);

constexpr auto kSubmitDefaults = SubmitSmDefaults(kSubmitSm);

constexpr auto kDeliverSmRespDefaults = ResponseDefaults(kDeliverSm | kResponse);
constexpr auto kSubmitSmRespDefaults = ResponseDefaults(kSubmitSm | kResponse);
constexpr auto kEnquireLinkRespDefaults = ResponseDefaults(kEnquireLink | kResponse);

// Adds the engine's keys on top of a template, each call one key; the first that fails stops the rest.
class Keys {
 public:
  Keys(SxDictio dictio, uint32_t* result) : m_dictio(dictio), m_result(result) {}
  Keys& Text(const char* key, const std::string& value) {
    // The kit gets a C string and a length of 0, so the size of the std::string is not passed on;
    // use Binary where the byte count matters.
    return Add(key, value.c_str(), 0, kSxTypeString);
  }
  Keys& Integer(const char* key, int32_t value) { return Add(key, &value, 4, kSxTypeInteger); }
  Keys& Char(const char* key, int32_t value) {
    // Only the low 8 bits are kept, so 257 would go out as 1.
    const uint8_t byte = static_cast<uint8_t>(value);
    return Add(key, &byte, 1, kSxTypeChar);
  }
  Keys& Long(const char* key, uint32_t value) { return Add(key, &value, 4, kSxTypeLong); }
  Keys& Binary(const char* key, const std::string& value) {
    // The size goes along with the bytes, so a zero byte inside the value does not shorten it.
    return Add(key, value.data(), static_cast<uint32_t>(value.size()), kSxTypeBinary);
  }
  bool ok() const { return m_ok; }

 private:
  Keys& Add(const char* key, const void* value, uint32_t length, uint32_t type) {
    // After a failure the later calls of a chain do not reach the kit, so the result still holds
    // the code of the key that failed first.
    if (m_ok) m_ok = sx_dictio_add(m_dictio, key, value, length, type, m_result);
    return *this;
  }
  SxDictio m_dictio;
  uint32_t* m_result;
  bool m_ok = true;
};

// A fresh dictionary with the template, the keys of `fill`, sent on `handle` and released.
bool Send(SxHandle handle, std::span<const SxKeyDef> keys, std::span<const SxDefault> defaults,
          const std::function<void(Keys&)>& fill, uint32_t* result, uint32_t* sequence = nullptr) {
  uint32_t local = 0;
  // A caller may pass null for the result; the kit then writes into the local instead.
  uint32_t* rc = result != nullptr ? result : &local;
  // Cleared before anything can fail, so each early way out leaves the caller with 0.
  if (sequence != nullptr) *sequence = 0;
  const SxDictio dictio = sx_dictio_create();
  if (dictio == 0) {
    *rc = kSxErrNoMemory;
    return false;
  }
  bool sent = false;
  // The template goes in before the engine's keys, because those are meant to override its
  // defaults.
  if (sx_dictio_add_list(dictio, keys, defaults, rc)) {
    Keys added(dictio, rc);
    // Unbind and enquire_link pass an empty function: their template is the whole PDU.
    if (fill) fill(added);
    if (added.ok()) sent = sx_send(handle, dictio, rc);
  }
  // The number is read from the dictionary that was sent, so this must come after sx_send and
  // before the release.
  if (sent && sequence != nullptr) sx_dictio_inquire(dictio, "SEQUENCE_NUMBER", kSxTypeLong, sequence, 4, nullptr);
  sx_dictio_release(dictio);
  return sent;
}

// Both binds use the same keys; the defaults passed in carry the command id that tells a
// transmitter from a receiver.
bool SendBind(SxHandle handle, std::span<const SxDefault> defaults, const std::string& systemId,
              const std::string& password, const std::string& systemType, int32_t bindTon, int32_t bindNpi,
              const std::string& addressRange, uint32_t* result) {
  // Capturing by reference is enough, because Send runs the lambda before it returns.
  return Send(handle, kBindKeys, defaults, [&](Keys& k) {
    k.Text("SYSTEM_ID", systemId)
        .Text("PASSWORD", password)
        .Text("SYSTEM_TYPE", systemType)
        .Integer("ADDR_TON", bindTon)
        .Integer("ADDR_NPI", bindNpi)
        .Text("ADDRESS_RANGE", addressRange);
  }, result);
}

bool SendResponse(SxHandle handle, std::span<const SxDefault> defaults, uint32_t sequence, uint32_t* result) {
  // Here the sequence number is an input: a response must repeat the one of the request it
  // answers, so the SMSC can pair them.
  return Send(handle, kResponseKeys, defaults, [&](Keys& k) { k.Long("SEQUENCE_NUMBER", sequence); }, result);
}

}  // namespace

bool SendBindTransmitter(SxHandle handle, const std::string& systemId, const std::string& password,
                         const std::string& systemType, int32_t bindTon, int32_t bindNpi,
                         const std::string& addressRange, uint32_t* result) {
  return SendBind(handle, kBindTransmitterDefaults, systemId, password, systemType, bindTon, bindNpi, addressRange,
                  result);
}

bool SendBindReceiver(SxHandle handle, const std::string& systemId, const std::string& password,
                      const std::string& systemType, int32_t bindTon, int32_t bindNpi,
                      const std::string& addressRange, uint32_t* result) {
  return SendBind(handle, kBindReceiverDefaults, systemId, password, systemType, bindTon, bindNpi, addressRange,
                  result);
}

bool SendUnbind(SxHandle handle, uint32_t* result) { return Send(handle, kUnbindKeys, kUnbindDefaults, {}, result); }

bool SendEnquireLink(SxHandle handle, uint32_t* result, uint32_t* sequence) {
  return Send(handle, kHeaderKeys, kEnquireLinkDefaults, {}, result, sequence);
}

bool SendSubmitSM(SxHandle handle, const std::string& destination, const std::string& source,
                  const std::string& text, bool deliveryReport, const SubmitNumbers& numbers, uint32_t* result,
                  uint32_t* sequence) {
  PageEngineBase::Trace(kTraceSmpp, qvnx::base::Format("Source NPI=%i  Dest TON=%i  Dest NPI=%i", numbers.SourceNpi,
                                                       numbers.DestTon, numbers.DestNpi));
  return Send(handle, kSubmitSmKeys, kSubmitDefaults, [&](Keys& k) {
    k.Text("DESTINATION_ADDR", destination)
        .Text("SOURCE_ADDR", source)
        .Char("REGISTERED_DELIVERY", deliveryReport ? 1 : 0)
        .Char("SOURCE_ADDR_TON", deliveryReport ? 2 : numbers.SourceTon)
        .Char("SOURCE_ADDR_NPI", numbers.SourceNpi)
        .Char("DEST_ADDR_TON", numbers.DestTon)
        .Char("DEST_ADDR_NPI", numbers.DestNpi);
    // The size is compared in bytes: 254 still fits the short message, 255 goes to the payload.
    if (text.size() <= kMaxShortMessage) {
      k.Binary("SHORT_MESSAGE", text);
    } else {
      k.Binary("MESSAGE_PAYLOAD", text);  // SHORT_MESSAGE keeps the template's empty value
    }
  }, result, sequence);
}

bool SendDeliverSMResp(SxHandle handle, uint32_t sequence, uint32_t* result) {
  return SendResponse(handle, kDeliverSmRespDefaults, sequence, result);
}

bool SendSubmitSMResp(SxHandle handle, uint32_t sequence, uint32_t* result) {
  return SendResponse(handle, kSubmitSmRespDefaults, sequence, result);
}

bool SendEnquireLinkResp(SxHandle handle, uint32_t sequence, uint32_t* result) {
  return SendResponse(handle, kEnquireLinkRespDefaults, sequence, result);
}

}  // namespace smpp
