#pragma once
// The device page's access entry list: built from the device's record when the page opens, from a
// service provider when one is chosen, and cut down when the device becomes alphanumeric. Plain
// functions on values.

#include <string>
#include <string_view>
#include <vector>

#include "common/device/device_record.h"
#include "common/services/service_provider_entry.h"

namespace devicepage {

// Whether a list begins with one of the protocol words "TAP:", "SNPP:", "WCTP:", "SMPP:", "SMTP:",
// "DTMF:" (case-sensitive); any other non-empty list is an older bare access number.
bool HasProtocolWord(std::string_view list);

// The list's entries: none for "", every ";"-separated part otherwise (empty parts kept).
std::vector<std::string> CutAccessList(std::string_view list);

// The entries of a record's field 2. A bare number becomes one entry: on a numeric device (field 10
// "Numeric") "DTMF:" number ":" field 7 ":" field 8 ":" field 9, on any other
// "TAP:" number ":" field 4 ":" field 5 ":" field 13.
std::vector<std::string> SplitAccessList(const device::DeviceRecord& rec);

// The entries a chosen provider gives the page. A bare number becomes one entry: on a numeric page
// "DTMF:" number ":" pause after dial ":" pause after PIN ":" separator, otherwise
// "TAP:" number ":" comm settings ":" password ":" maximum pages.
std::vector<std::string> ServiceAccessList(const ServiceProviderEntry& provider, bool numeric_page);

// The list without the entries that begin with "DTMF" (case-sensitive).
std::vector<std::string> WithoutDtmfEntries(const std::vector<std::string>& entries);

// The entries joined by ";".
std::string JoinAccessList(const std::vector<std::string>& entries);

}  // namespace devicepage
