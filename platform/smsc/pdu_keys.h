#pragma once
// The dictionary templates of the PDUs an SMPP client sends (sx_dictio_add_list): each PDU's keys in
// the order of its fields, with the kit's type of each. A sender pairs one of these with a default
// value per key, then adds its own values on top.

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

}  // namespace qvnx::smsc
