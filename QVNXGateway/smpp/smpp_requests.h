#pragma once
// The PDUs the SMPP engine sends, each built from its fixed template (key table plus default values,
// added to a fresh kit dictionary in one call) with the engine's own keys added on top, then handed to
// the kit on one connection. The kit encodes them; nothing here touches the wire.
//
// Every builder returns sx_send's result (true when the kit took the PDU) and writes the kit's result
// code through `result`: kSxErrNoMemory when no dictionary could be had, the code of the first key that
// could not be added (nothing sent then), or sx_send's. A request's `sequence` (when asked for)
// receives the sequence number the kit gave it, 0 when nothing was sent. Safe on any thread, callbacks
// included.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/smsc/smsc.h"

namespace smpp {

using qvnx::smsc::SxHandle;

// Command ids the engine sends or acts on.
inline constexpr uint32_t kGenericNack = 0x80000000;
inline constexpr uint32_t kBindReceiver = 0x00000001;
inline constexpr uint32_t kBindTransmitter = 0x00000002;
inline constexpr uint32_t kSubmitSm = 0x00000004;
inline constexpr uint32_t kDeliverSm = 0x00000005;
inline constexpr uint32_t kUnbind = 0x00000006;
inline constexpr uint32_t kBindTransceiver = 0x00000009;
inline constexpr uint32_t kEnquireLink = 0x00000015;
inline constexpr uint32_t kResponse = 0x80000000;

bool SendBindTransmitter(SxHandle handle, const std::string& systemId, const std::string& password,
                         const std::string& systemType, int32_t bindTon, int32_t bindNpi,
                         const std::string& addressRange, uint32_t* result);
bool SendBindReceiver(SxHandle handle, const std::string& systemId, const std::string& password,
                      const std::string& systemType, int32_t bindTon, int32_t bindNpi,
                      const std::string& addressRange, uint32_t* result);
bool SendUnbind(SxHandle handle, uint32_t* result);
bool SendEnquireLink(SxHandle handle, uint32_t* result, uint32_t* sequence);

// The numbers of a submit_sm that come from the access entry.
struct SubmitNumbers {
  int32_t SourceTon = 1;
  int32_t SourceNpi = 1;
  int32_t DestTon = 1;
  int32_t DestNpi = 1;
};
// The most bytes the short_message field of a submit_sm holds.
inline constexpr size_t kMaxShortMessage = 254;
// submit_sm: REGISTERED_DELIVERY 1 and SOURCE_ADDR_TON 2 when `deliveryReport`, else 0 and the entry's
// source TON; SHORT_MESSAGE carries the text's bytes (no terminator). A text longer than
// kMaxShortMessage goes whole in the MESSAGE_PAYLOAD parameter instead, SHORT_MESSAGE then empty; one
// too long for that too (over 65535 bytes) is refused by the kit (kSxErrRange) and nothing is sent.
bool SendSubmitSM(SxHandle handle, const std::string& destination, const std::string& source,
                  const std::string& text, bool deliveryReport, const SubmitNumbers& numbers, uint32_t* result,
                  uint32_t* sequence);

// Responses to a received request, with its sequence number.
bool SendDeliverSMResp(SxHandle handle, uint32_t sequence, uint32_t* result);
bool SendSubmitSMResp(SxHandle handle, uint32_t sequence, uint32_t* result);
bool SendEnquireLinkResp(SxHandle handle, uint32_t sequence, uint32_t* result);

}  // namespace smpp
