#pragma once
// The fallback chain of a call: the device's AccessList turned into normalised access entries, tried in
// order. Plain functions on the call values; safe on any thread for distinct calls.

#include <cstddef>
#include <string_view>

#include "common/device/device_address.h"

namespace device {

// Normalises one access entry with the connector's DialingPrefix and AreaCode, appends it to
// call.Chain and narrows the call's page length and pages per call. The entry is first read as FormOf
// tells: a protocol's entry gets its word as the protocol writes it (" smpp :h" is "SMPP:h"), a direct
// line with fields ("COM1:9600:pw") becomes the "TAP:" entry it stands for. Then:
// 1. "TAP:" + r: unless r begins "COM", the dial rule (without the digit filter) is applied to the whole
//    of r. The result is read as a TAP entry: a maximum page length in it sets call.PageLength (the
//    smaller of the two unless PageLength is 0); without one, call.MaxPageLength replaces a larger
//    PageLength; a messages-per-call value other than 0 narrows call.MaxPagesPerCall the same way.
// 2. "DTMF:" + r: the same dial rule, no TAP reading.
// 3. "SNPP:", "SMPP:", "SMTP:", "WCTP:", and an entry that names no protocol: unchanged (an address
//    holding the latter is refused, see CheckAccessEntry, so it is never dialled).
// 4. a bare entry of an older address (no ":"): "COM..." becomes
//    "TAP:<entry>:<Baud>:<Password>:<MaxPagesPerCall>"; a number gets the whole dial rule (digits and ","
//    only) and becomes that TAP form on an alphanumeric call, or
//    "DTMF:<number>:<DtmfPauseAfterDial>:<DtmfPauseAfterPin>:<DtmfSeparator>" on a numeric one.
void NormaliseAccessEntry(DeviceCallFields& call, std::string_view entry, std::string_view dialing_prefix,
                          std::string_view area_code);

// The most entries an access list may hold. Each entry that fails costs the device's calls a dispatcher
// pass or a connection attempt; a longer list is not a device's list of providers but a fault (or an
// attack) that would keep a call going for hours.
inline constexpr size_t kMaxAccessEntries = 32;

// Fills call.Chain from call.AccessList: "|" read as ":", split at ";", empty pieces skipped, each piece
// normalised in order. An access list of more than kMaxAccessEntries entries leaves the chain as it was
// and gives false (the call list takes the address as invalid); otherwise true.
bool BuildFallbackChain(DeviceCallFields& call, std::string_view dialing_prefix, std::string_view area_code);

}  // namespace device
