#pragma once
// The dictionary templates of the PDUs an SMPP client sends (sx_dictio_add_list): each PDU's keys in
// the order of its fields, with the kit's type of each. A sender pairs one of these with a default
// value per key, then adds its own values on top.

#include <array>
#include <cstdint>

#include "platform/smsc/smsc.h"

namespace qvnx::smsc {

// enquire_link (and any PDU of the header alone).
inline constexpr SxKeyDef kHeaderKeys[] = {{"COMMAND_ID", 0, kSxTypeLong}, {"COMMAND_STATUS", 0, kSxTypeLong}};

// bind_transmitter, bind_receiver.
inline constexpr SxKeyDef kBindKeys[] = {
    {"COMMAND_ID", 0, kSxTypeLong},      {"COMMAND_STATUS", 0, kSxTypeLong}, {"SYSTEM_ID", 0, kSxTypeString},
    {"PASSWORD", 0, kSxTypeString},      {"SYSTEM_TYPE", 0, kSxTypeString},  {"INTERFACE_VERSION", 0, kSxTypeChar},
    {"ADDR_TON", 0, kSxTypeChar},        {"ADDR_NPI", 0, kSxTypeChar},       {"ADDRESS_RANGE", 0, kSxTypeString},
};

inline constexpr SxKeyDef kSubmitSmKeys[] = {
    {"COMMAND_ID", 0, kSxTypeLong},               {"COMMAND_STATUS", 0, kSxTypeLong},
    {"SOURCE_ADDR_TON", 0, kSxTypeChar},          {"SOURCE_ADDR_NPI", 0, kSxTypeChar},
    {"SOURCE_ADDR", 0, kSxTypeString},            {"DEST_ADDR_TON", 0, kSxTypeChar},
    {"DEST_ADDR_NPI", 0, kSxTypeChar},            {"DESTINATION_ADDR", 0, kSxTypeString},
    {"ESM_CLASS", 0, kSxTypeChar},                {"PROTOCOL_ID", 0, kSxTypeChar},
    {"SCHEDULE_DELIVERY_TIME", 0, kSxTypeString}, {"VALIDITY_PERIOD", 0, kSxTypeString},
    {"PRIORITY_FLAG", 0, kSxTypeChar},            {"REGISTERED_DELIVERY", 0, kSxTypeChar},
    {"DATA_CODING", 0, kSxTypeChar},              {"SHORT_MESSAGE", 0, kSxTypeBinary},
};

// The responses a client sends (deliver_sm_resp, enquire_link_resp) and reads (submit_sm_resp).
inline constexpr SxKeyDef kResponseKeys[] = {{"COMMAND_ID", 0, kSxTypeLong},
                                             {"COMMAND_STATUS", 0, kSxTypeLong},
                                             {"SEQUENCE_NUMBER", 0, kSxTypeLong},
                                             {"MESSAGE_ID", 0, kSxTypeString}};

// The defaults a client sends with those keys, for the PDU `command_id` (the first value).
inline constexpr std::array<SxDefault, std::size(kHeaderKeys)> HeaderDefaults(uint32_t command_id) {
  return {{{command_id, nullptr}, {0, nullptr}}};
}
// System type "PC" and interface version 0x33, as the SMSCs this system talks to expect; TON and NPI 1.
inline constexpr std::array<SxDefault, std::size(kBindKeys)> BindDefaults(uint32_t command_id) {
  return {{{command_id, nullptr}, {0, nullptr}, {0, ""}, {0, ""}, {0, "PC"}, {0x33, nullptr}, {1, nullptr},
           {1, nullptr}, {0, ""}}};
}
// Source NPI, destination TON and NPI 1; every other number 0 and every text empty.
inline constexpr std::array<SxDefault, std::size(kSubmitSmKeys)> SubmitSmDefaults(uint32_t command_id) {
  return {{{command_id, nullptr}, {0, nullptr}, {0, nullptr}, {1, nullptr}, {0, ""}, {1, nullptr}, {1, nullptr},
           {0, ""}, {0, nullptr}, {0, nullptr}, {0, ""}, {0, ""}, {0, nullptr}, {0, nullptr}, {0, nullptr}, {0, ""}}};
}
// Status 0, sequence number 1 (the sender sets its own), no message id.
inline constexpr std::array<SxDefault, std::size(kResponseKeys)> ResponseDefaults(uint32_t command_id) {
  return {{{command_id, nullptr}, {0, nullptr}, {1, nullptr}, {0, ""}}};
}

}  // namespace qvnx::smsc
