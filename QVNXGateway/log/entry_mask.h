#pragma once
// The forms of access entries and device addresses that the log files and work files show: the secret
// fields written empty, every other byte unchanged.
//
// TO BE REPLACED: MaskEntryForLog and MaskDeviceAddressForLog stand in for device::MaskAccessEntry and
// device::MaskDeviceAddress of common/device/, which are landing separately (same behaviour); once they
// are on main these two call them and their bodies here go.

#include <string>
#include <string_view>

namespace logtext {

// An access entry with its secret field emptied. Secret fields (1-based after the protocol word, which
// is compared without regard to case): TAP 3 (password), SNPP 6 (login password), WCTP 6 (security
// code), SMPP 4 (password). Other texts (DTMF and SMTP entries, modem port names, "N/A", phone numbers)
// come back unchanged.
std::string MaskEntryForLog(std::string_view entry);

// A device address with its access list masked entry by entry ("|" read as ":") and the password field
// (4) of an alphanumeric address emptied; a text of an unknown kind has every "/"-separated piece
// masked as an access list.
std::string MaskDeviceAddressForLog(std::string_view address);

// A recipient name or address that may carry a device address: a text that begins "A/", "T/" or "N/",
// or an address of the form "<type>:" followed by such a text, has that device address masked; any
// other text is unchanged.
std::string MaskAddressText(std::string_view text);

}  // namespace logtext
